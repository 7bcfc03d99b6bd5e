#pragma once

// The agreements summary: one line naming the authorised agreements (a click shows the native
// privacy window) and one item per agreement not yet authorised (a click opens its page). Built
// hidden from the packaged template "Prefabs/PrivacySumWindow". Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "task/Task.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/Text.h"

namespace Tandelle::Privacy {

class PrivacySumWindow : public engine::Cloneable<PrivacySumWindow> {
public:
    static constexpr std::string_view PREFAB_PATH = "Prefabs/PrivacySumWindow";

    static engine::Ref<PrivacySumWindow> Instance();

    void Show(engine::Transform* parent, int sortingOrder, std::function<void()> cb);

    void InitWithData();
    void HandleData();
    void HandleNeedAuth();
    void HandleNoAuth();
    void OnItemClick(const AgreementLink& config);
    platform::Task<std::optional<std::string>> GetHTMLString(std::string url);
    static std::string ProcessLink(std::string_view linkStr);

    engine::Ref<platform::Text> titleText;
    engine::Ref<platform::Image> bg;
    engine::Ref<platform::Image> unitBg;
    engine::Ref<platform::Text> unitText;
    engine::Ref<platform::Button> unitBtn;
    engine::Ref<platform::Button> closeBtn;
    engine::Ref<platform::Image> closeBtnImage;
    engine::Ref<platform::Canvas> m_Canvas;

    const std::vector<AgreementLink>& agreementsList() const { return agreements_; }
    const std::vector<AgreementLink>& isAuthorizedList() const { return authorized_; }
    const std::vector<AgreementLink>& noAuthorizedList() const { return notAuthorized_; }

protected:
    void Awake() override;
    void Start() override { InitWithData(); }
    void OnDestroy() override;

private:
    std::function<void()> closeCallback;
    std::vector<AgreementLink> agreements_, authorized_, notAuthorized_;
};

}  // namespace Tandelle::Privacy
