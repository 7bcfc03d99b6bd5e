#pragma once

// The panel on which the player picks the payment app before a PingXX payment. Its pre-pay task
// completes once: with Select and the chosen channel, or with Cancel (back button, or the panel
// destroyed without a choice).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "corekit/Sdk/Agent/BaseAgent/BasePayAgent.h"
#include "corekit/Utils/ScreenAdapt/ScreenAdaptComponent.h"
#include "engine/Component.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "render/SpriteAtlas.h"
#include "task/Task.h"

namespace CoreKit::Module {

// The payment apps a PingXX build may offer, as bits of its "payway" parameter.
enum class PingXXPayWay : std::int32_t { wxpay = 1, alipay = 2, qpay = 4 };

struct PayWayConfigInfo {
    PayWayConfigInfo(std::string name, std::string sprite, std::string payWay)
        : spriteName(std::move(sprite)), Name(std::move(name)), PayWay(std::move(payWay)) {}

    std::string spriteName;
    // The button's text.
    std::string Name;
    // The channel sent to the payment service.
    std::string PayWay;
};

class PingXXPayWayPanel : public engine::Cloneable<PingXXPayWayPanel> {
public:
    using PrePayResult = Agent::BasePayAgent::PrePayResult;
    using PingppExtra = Agent::BasePayAgent::PingppExtra;

    static constexpr const char* kTemplatePath = "Prefabs/PingXXPayWayPanel";
    static constexpr const char* kAtlasPath = "ArtAsset/Atlas/PayWayAtlas";

    // Opens a panel (at the scene root, or under `parentTransform`) and answers its pre-pay task.
    // The task completes on a pool thread once the panel closes.
    static platform::Task<PrePayResult> LaunchPanel(engine::Transform* parentTransform = nullptr);

    // The offered apps in button order, keyed by the PingXXPayWay member name.
    static const std::array<std::pair<PingXXPayWay, const char*>, 3>& PayWays();
    static const PayWayConfigInfo& channelList(PingXXPayWay way);

    const engine::Ref<engine::Transform>& buttonContainer() const { return buttonContainer_; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    struct Pending;

    void MakeButtons();
    void MakeButton(const PayWayConfigInfo& info);
    void Choose(const std::string& channel, Agent::PayWayOptionType option);
    void ScheduleClose();
    void Close();
    void OnScreenOrientationChange(engine::ScreenOrientation) {}

    std::shared_ptr<Pending> pending_;
    PrePayResult _prePayResult;
    PingppExtra _pingppExtra;
    engine::Ref<engine::Transform> buttonContainer_;
    engine::Ref<engine::GameObject> buttonTemplate_;
    std::shared_ptr<engine::SpriteAtlas> atlas_;
    engine::Ref<Util::ScreenAdaptComponent> screenAdapt_;
    bool closeScheduled_ = false;
};

}  // namespace CoreKit::Module
