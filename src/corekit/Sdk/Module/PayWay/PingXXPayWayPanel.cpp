/*
 * Opens a panel with one button per configured payment app and turns the player's click into the
 * result of a task. LaunchPanel clones the prefab and shares a Pending with it, whose task it
 * returns. The panel's Start reads the configured bits and makes the buttons; a click goes through
 * Choose, which stores the result, and ScheduleClose to Close, which completes the task and
 * destroys the object. OnDestroy completes it with Cancel if nothing did so before.
 */
#include "corekit/Sdk/Module/PayWay/PingXXPayWayPanel.h"

#include <atomic>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Module/UiParts.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "json/Json.h"
#include "task/ThreadPool.h"
#include "text/Utf16.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Text.h"

namespace CoreKit::Module {

using Agent::PayWayOptionType;

// The panel's task, completed at most once.
struct PingXXPayWayPanel::Pending {
    platform::TaskCompletionSource<PrePayResult> source;
    std::atomic<bool> started{false};

    // The exchange lets the first caller through and turns later ones away, so the Cancel that
    // OnDestroy sends after Close has delivered a choice changes nothing.
    void Start(PrePayResult result) {
        if (started.exchange(true)) return;
        // Callers continue on a pool thread, never inside the panel's own hooks.
        auto source_ = source;
        try {
            platform::ThreadPool::Shared().Post([source_, result] { source_.TrySetResult(result); });
        } catch (const std::exception&) {
            // The work could not be posted, so the task is completed on the calling thread;
            // otherwise its caller would wait for ever.
            source_.TrySetResult(std::move(result));
        }
    }
};

namespace {

// The extra travels as JSON text inside the result, for a choice and for a cancel alike.
std::string Compact(const PingXXPayWayPanel::PingppExtra& extra) {
    platform::JsonWriteOptions options;
    options.indent = -1;
    return platform::ToJson(extra, options);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole text has to be one number that fits 32 bits: " +5 " gives 5, while "", "5a" and
// "3000000000" give nullopt. The plus is removed by hand because from_chars does not accept one.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    text = Trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The "payway" parameter of the build's PingXX pay agents (the last one that has it wins).
std::optional<std::string> ConfiguredPayWay() {
    // A config that throws is logged and then treated like an absent one: the answer is nullopt,
    // and MakeButtons makes no buttons.
    std::shared_ptr<Config::GameConfig> config;
    try {
        config = Config::SdkConfigManager::gameConfig();
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
    std::optional<std::string> payway;
    if (!config) return payway;
    for (const auto& agent : config->Distro.BuildConfig.payAgentConfigs) {
        if (agent.stageAgent != Config::StagePayAgent::PingXXPayAgent || agent.sdkParams.empty()) continue;
        if (const auto found = agent.sdkParams.find("payway"); found != agent.sdkParams.end()) payway = found->second;
    }
    return payway;
}

}  // namespace

const std::array<std::pair<PingXXPayWay, const char*>, 3>& PingXXPayWayPanel::PayWays() {
    static const std::array<std::pair<PingXXPayWay, const char*>, 3> ways{{
        {PingXXPayWay::wxpay, "wxpay"}, {PingXXPayWay::alipay, "alipay"}, {PingXXPayWay::qpay, "qpay"}}};
    return ways;
}

const PayWayConfigInfo& PingXXPayWayPanel::channelList(PingXXPayWay way) {
    static const PayWayConfigInfo wx("微信App支付", "icon_wx", "wx");
    static const PayWayConfigInfo ali("支付宝App支付", "icon_ali", "alipay");
    static const PayWayConfigInfo qq("QQ钱包App支付", "icon_qq", "qpay");
    switch (way) {
        case PingXXPayWay::wxpay: return wx;
        case PingXXPayWay::alipay: return ali;
        // Leaves the switch so that the function ends in a return whatever the value; one outside
        // the enum would get this entry too.
        case PingXXPayWay::qpay: break;
    }
    return qq;
}

platform::Task<PingXXPayWayPanel::PrePayResult> PingXXPayWayPanel::LaunchPanel(engine::Transform* parentTransform) {
    auto pending = std::make_shared<Pending>();
    auto task = pending->source.GetTask();
    const auto templ = engine::Resources::Load(kTemplatePath);
    auto object = templ ? engine::Object::Instantiate(templ) : engine::Ref<engine::GameObject>();
    auto panel = object ? object->GetComponent<PingXXPayWayPanel>() : engine::Ref<PingXXPayWayPanel>();
    if (!panel) {
        // No panel to choose on: the purchase is cancelled rather than left waiting.
        engine::Debug::LogError(std::string("Resource not found: ") + kTemplatePath);
        // The clone exists but lacks the panel component, so it is removed instead of staying in
        // the scene.
        if (object) engine::Object::Destroy(object);
        pending->Start(PrePayResult{Compact(PingppExtra{"", ""}), PayWayOptionType::Cancel});
        return task;
    }
    // Set after Instantiate because Awake clears pending_; a value given before Awake ran would be
    // lost and the task never completed by this panel.
    panel->pending_ = pending;
    if (parentTransform) object->transform().SetParent(parentTransform, false);
    return task;
}

void PingXXPayWayPanel::Awake() {
    pending_.reset();
    closeScheduled_ = false;
    screenAdapt_ = GetComponentInChildren<Util::ScreenAdaptComponent>(true);
    if (screenAdapt_) {
        screenAdapt_->scaleOfLandScape = engine::Vector3::one();
        screenAdapt_->scaleOfPortrait = engine::Vector3::one();
        // The callback may be called after the panel is destroyed. A Ref tests false by then,
        // which a raw this could not tell; the button handlers below rely on the same check.
        const engine::Ref<PingXXPayWayPanel> self(this);
        screenAdapt_->onOrientationChange = [self](engine::ScreenOrientation orientation) {
            if (self) self->OnScreenOrientationChange(orientation);
        };
    }
}

void PingXXPayWayPanel::Start() {
    _pingppExtra = PingppExtra{};
    // The result stands at Cancel until Choose replaces it, so closing without a choice reports a
    // cancel.
    _prePayResult = PrePayResult{Compact(_pingppExtra), PayWayOptionType::Cancel};
    const engine::Ref<PingXXPayWayPanel> self(this);
    if (engine::Transform* center = transform().Find("ContentNode/Scroll View/Viewport/Content/Center")) {
        buttonContainer_ = center;
        if (engine::Transform* unit = center->Find("UnitBtn")) buttonTemplate_ = &unit->gameObject();
    }
    // Bound apart from the payment buttons, so the player can still leave when the configuration
    // yields none.
    if (auto button = FindPart<platform::Button>(transform(), "ContentNode/TopBar/BackButton"))
        button->onClick.AddListener([self] {
            if (self) self->Choose("", PayWayOptionType::Cancel);
        });
    // Comes after the lookups above, since MakeButton returns at once while the container or the
    // template is null.
    MakeButtons();
}

void PingXXPayWayPanel::MakeButtons() {
    const auto payway = ConfiguredPayWay();
    if (!payway || payway->empty()) {
        engine::Debug::LogError("PingXX未配置需要支持的Payway,请在中台配置面板选择需要的PayWay");
        return;
    }
    if (*payway == "0") {
        engine::Debug::LogWarning("PingXX配置中未选择任何支付方式，请检查是否正确");
        return;
    }
    const auto bits = ParseDecimal(*payway);
    if (!bits) {
        engine::Debug::LogError("PingXX payway is not a number: " + platform::QuotedInput(*payway));
        return;
    }
    // Each app is one bit of the number: "5" is 1 + 4 and makes the wxpay and qpay buttons in that
    // order, "2" makes alipay alone, and "8" matches none.
    for (const auto& [way, name] : PayWays())
        if ((*bits & static_cast<std::int32_t>(way)) != 0) MakeButton(channelList(way));
}

void PingXXPayWayPanel::MakeButton(const PayWayConfigInfo& info) {
    if (!buttonTemplate_ || !buttonContainer_) return;
    auto made = engine::Object::Instantiate(buttonTemplate_, buttonContainer_.get(), false);
    if (!made) return;
    made->SetActive(true);
    made->transform().SetLocalScale(engine::Vector3::one());
    made->SetName(info.Name);
    SetPartText(FindPart<platform::Text>(made->transform(), "Text"), info.Name);
    // A missing atlas costs the button its icon but not its function: the click handler below is
    // added either way. The member holds the atlas until OnDestroy.
    atlas_ = engine::Resources::LoadAsset<engine::SpriteAtlas>(kAtlasPath);
    if (!atlas_)
        engine::Debug::LogWarning("路径ArtAsset/Atlas/PayWayAtlas下的图集资源不存在，请检查!!!!");
    else if (auto image = made->GetComponent<platform::Image>())
        image->SetSprite(atlas_->GetSprite(info.spriteName));
    if (auto button = made->GetComponent<platform::Button>()) {
        const engine::Ref<PingXXPayWayPanel> self(this);
        const std::string channel = info.PayWay;
        button->onClick.AddListener([self, channel] {
            if (self) self->Choose(channel, PayWayOptionType::Select);
        });
    }
}

void PingXXPayWayPanel::Choose(const std::string& channel, PayWayOptionType option) {
    _pingppExtra.Channel = channel;
    _pingppExtra.ClientIp = "";
    // Stored before the close is scheduled, because Close reads it later. A further click before
    // Close runs replaces the result without scheduling a second close.
    _prePayResult = PrePayResult{Compact(_pingppExtra), option};
    ScheduleClose();
}

void PingXXPayWayPanel::ScheduleClose() {
    if (closeScheduled_) return;
    closeScheduled_ = true;
    const engine::Ref<PingXXPayWayPanel> self(this);
    // Close is handed to Invoke with no delay instead of being called inside the click handler.
    // The panel may be gone when it runs, hence the test.
    Invoke([self] {
        if (self) self->Close();
    }, 0);
}

void PingXXPayWayPanel::Close() {
    // Must precede Destroy: OnDestroy sends Cancel through the same Pending, and the first result
    // wins.
    if (pending_) pending_->Start(_prePayResult);
    engine::Object::Destroy(&gameObject());
}

void PingXXPayWayPanel::OnDestroy() {
    // Gone without a choice (with its scene, say): the purchase is cancelled, never left waiting.
    if (pending_) pending_->Start(PrePayResult{Compact(PingppExtra{"", ""}), PayWayOptionType::Cancel});
    pending_.reset();
    atlas_.reset();
}

}  // namespace CoreKit::Module
