#pragma once

// What the two privacy windows share: their one instance made from the packaged template, finding
// their parts, showing them, the document's agreements and opening an agreement page in the web
// view. Internal to the privacy module.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "task/Task.h"
#include "ui/Canvas.h"

namespace Tandelle::Privacy::detail {

// A hidden copy of the packaged template, or null after logging `missingMessage`.
engine::Ref<engine::GameObject> InstantiateHidden(engine::Ref<engine::GameObject>& cachedTemplate,
                                                  std::string_view path, const std::string& missingMessage);

// The one window of type W: a hidden copy of its template, made on first ask; forgotten when it is
// destroyed, so the next ask makes a new one.
template <class W>
class WindowInstance {
public:
    static engine::Ref<W> Get(std::string_view path, const std::string& missingMessage) {
        if (!Stored()) {
            static engine::Ref<engine::GameObject> cachedTemplate;
            auto object = InstantiateHidden(cachedTemplate, path, missingMessage);
            if (object) Stored() = object->template GetComponent<W>();
        }
        return Stored();
    }
    static void Forget(const W* window) {
        if (Stored().get() == window) Stored() = {};
    }

private:
    static engine::Ref<W>& Stored() {
        static engine::Ref<W> instance;
        return instance;
    }
};

// The component T of the part at `path` below the window's root; null when either is missing.
template <class T>
engine::Ref<T> Part(const engine::Component& root, std::string_view path) {
    engine::Transform* t = root.transform().Find(path);
    return t ? t->gameObject().GetComponent<T>() : engine::Ref<T>();
}

// Moves the window under `parent` (when given), sorts its canvas by `sortingOrder` and shows it.
void ShowWindow(engine::Component& window, const engine::Ref<platform::Canvas>& canvas, engine::Transform* parent,
                int sortingOrder);

// The document's "agreements" in order; none when the document has no such array.
std::optional<std::vector<AgreementLink>> DocumentAgreements();

// Opens the (cleaned) address in the manager's web view: http and https only. Whether it was
// opened: a refused address is logged by its scheme only, so callers log it only when opened.
bool OpenAgreementPage(const std::string& url, bool openPdns);

// GET of the address over the agreement client's handler, without the shared client's default
// headers (the address comes from the document, so no session header goes along). The body of a
// 200 reply; none for anything else.
platform::Task<std::optional<std::string>> FetchPageText(std::string url);

}  // namespace Tandelle::Privacy::detail
