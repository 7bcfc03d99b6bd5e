#pragma once

// What the two privacy windows share: their template instances, the document's agreements and
// opening an agreement page in the web view. Internal to the privacy module.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "task/Task.h"

namespace Tandelle::Privacy::detail {

// A hidden copy of the packaged template, or null after logging `missingMessage`.
engine::Ref<engine::GameObject> InstantiateHidden(engine::Ref<engine::GameObject>& cachedTemplate,
                                                  std::string_view path, const std::string& missingMessage);

// The document's "agreements" in order; none when the document has no such array.
std::optional<std::vector<AgreementLink>> DocumentAgreements();

// Opens the (cleaned) address in the manager's web view: http and https only.
void OpenAgreementPage(const std::string& url, bool openPdns);

// GET of the address over the agreement client's handler, without the shared client's default
// headers (the address comes from the document, so no session header goes along). The body of a
// 200 reply; none for anything else.
platform::Task<std::optional<std::string>> FetchPageText(std::string url);

}  // namespace Tandelle::Privacy::detail
