/*
 * Starts the account front and ties it to the UI hooks, the channel agents' events and
 * localization. Bootstrap injects the UI helpers, has Create make a facade, then publishes a state
 * manager through AccountStateManager::Instance, which the agent handlers and Manager() read.
 * Registrations, guarded by one mutex, remembers what is already hooked up, so a repeated start
 * keeps or replaces handlers instead of stacking them. The configuration builder edits its
 * GameConfig in place and has to run before the state manager is made from it.
 */
#include "services/accounts/Features/Accounts/AccountSdk.h"

#include <any>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "services/accounts/Features/Accounts/AccountSdkInternal.h"
#include "services/accounts/Features/Accounts/AccountTexts.h"
#include "services/accounts/Features/Accounts/AccountSdkController.h"
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"
#include "services/accounts/Features/Localize/ConcreteLocalization.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/accounts/Utils/UI/UITempMsg.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "localization/LocalizeTerm.h"
#include "localization/TermTable.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "ui/Canvas.h"

namespace Tandelle::Services::Accounts {
namespace {

using CoreKit::Config::EditableKind;
using CoreKit::Config::PasswordAuthAccountType;
using Core::Libs::LogHelper;
using Utils::CommonUiUtil;

// Holds an immutable object that SetSettings swaps whole, so a reader sees the old settings or the
// new ones and never a mixture. It starts with the defaults, so the pointer is never null.
std::atomic<std::shared_ptr<const AccountSdkSettings>>& HeldSettings() {
    static std::atomic<std::shared_ptr<const AccountSdkSettings>> settings{std::make_shared<const AccountSdkSettings>()};
    return settings;
}

// The process-wide registrations: made once however often the SDK is bootstrapped.
struct Registrations {
    std::mutex mutex;
    // The hub that the three tokens below belong to; a token means nothing on another hub, and 0
    // stands for not registered.
    engine::Ref<CoreKit::Agent::AgentHub> hub;
    platform::Event<std::string>::Token privacy = 0;
    platform::Event<CoreKit::Agent::AgentRef>::Token agentLogout = 0;
    platform::Event<std::string, CoreKit::Agent::AgentRef>::Token switchUser = 0;
    bool localizeBinder = false;
    bool uiHooks = false;
    // Tokens of the UI hooks and the localize binder, so a test reset can take them back.
    std::vector<std::function<void()>> unbind;
    // The account agent the current session logged in through; only its logout answer counts.
    engine::Ref<CoreKit::Agent::BaseAccountAgent> sessionAgent;
};

Registrations& Held() {
    // Never destroyed, so a callback that arrives during process shutdown can still take the
    // mutex.
    static Registrations* const held = new Registrations();
    return *held;
}

CoreKit::Config::ProfileField* FieldOf(CoreKit::Config::DistroInfo& distro, PasswordAuthAccountType type) {
    // There is no single field for the combined type, so callers get null and leave both profile
    // fields as they are.
    if (type == PasswordAuthAccountType::PhoneAndEmail) return nullptr;
    if (!distro.Profiles) distro.Profiles.emplace();
    auto& field = type == PasswordAuthAccountType::Phone ? distro.Profiles->Phone : distro.Profiles->Email;
    // Missing parts are created on the way, so the caller can set Editable at once. The pointer
    // goes into the distro's own optional and holds only until that is reassigned.
    if (!field) field.emplace();
    return &*field;
}

// A hook's owner as a UI parent: anything but a transform is no parent.
engine::Ref<engine::Transform> ParentOf(const std::any& owner) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the stored type exactly, so a Ref to some other type, or an empty owner, ends as no parent.
    if (const auto* ref = std::any_cast<engine::Ref<engine::Transform>>(&owner)) return *ref;
    if (const auto* raw = std::any_cast<engine::Transform*>(&owner)) return *raw;
    return nullptr;
}

// Adds the handler and keeps a way to take it back.
template <class List, class F>
void Keep(std::vector<std::function<void()>>& unbind, List& list, F handler) {
    // The undo step captures the list by reference, so the list must outlive the vector; the hooks
    // passed in are static members.
    const auto token = list.Add(std::move(handler));
    unbind.push_back([&list, token] { list.Remove(token); });
}

// The account logic's UI hooks shown by the account UI kit.
void BindUiHooks(std::vector<std::function<void()>>& unbind) {
    using Utils::UiUtil;
    Keep(unbind, CommonUiUtil::ShowLoadingAction, [](const std::any& owner, float seconds, const std::string&) {
        UiUtil::ShowLoadingWindow(ParentOf(owner), seconds);
    });
    Keep(unbind, CommonUiUtil::HideLoadingAction,
         [](const std::any& owner) { UiUtil::HideLoadingWindow(ParentOf(owner)); });
    Keep(unbind, CommonUiUtil::ShowDialogAction,
         [](const std::any& owner, const std::string& title, const std::string& content,
            const CommonUiUtil::Action& onConfirm, const CommonUiUtil::Action& onCancel, CommonUiUtil::DialogOption option) {
        UiUtil::ShowDialogWindow(ParentOf(owner), title, content, onConfirm, onCancel, option);
    });
    Keep(unbind, CommonUiUtil::ShowNewDialogAction,
         [](const std::any& owner, const std::string& title, const std::string& content,
            const CommonUiUtil::LabelledAction& onConfirm, const CommonUiUtil::LabelledAction& onCancel) {
        UiUtil::ShowDialogWindow(ParentOf(owner), title, content, onConfirm, onCancel);
    });
    Keep(unbind, CommonUiUtil::ShowMsgAction, [](const std::any& owner, const std::string& msg, float seconds) {
        Utils::UI::UITempMsg::ShowTmpMsg(ParentOf(owner), msg, seconds);
    });
}

void OnDisAgreePrivacy(const std::string& extra) {
    // The local shared pointer keeps this manager alive through the logout, even if Instance is
    // replaced meanwhile.
    const auto manager = AccountStateManager::Instance.load();
    try {
        AccountSdkController::LogoutAll();
    } catch (...) {
        // Only logged: a failing logout must not stop the session clean-up and the quit that
        // follow.
        LogHelper::Instance().LogError("OnDisAgreePrivacy: logout failed: " + Core::ExceptionText(std::current_exception()));
    }
    // The quit must not leave the session behind, even while a channel agent has not answered.
    if (manager) {
        manager->ExternalLogout();
        manager->Events.DisAgreePrivacy(extra);
    }
    engine::Application::Quit();
}

void OnAgentLogout(const CoreKit::Agent::AgentRef& agent) {
    auto& held = Held();
    {
        std::lock_guard lock(held.mutex);
        // Compared by identity: a logout answer from an agent the session did not log in through
        // leaves the session alone.
        if (!held.sessionAgent || !agent || agent.get() != held.sessionAgent.get()) return;
        // Cleared so that a second answer from the same agent is ignored. The lock ends with this
        // block because std::mutex is not recursive and what the logout below sets off may come
        // back to RememberSessionAgent.
        held.sessionAgent = nullptr;
    }
    if (const auto manager = AccountStateManager::Instance.load()) manager->Logout();
    const std::string text = AccountTexts::Get("cloudsave/logout_success", "退出登录成功");
    LogHelper::Instance().Log("Logout end (True, " + text + ")");
    const auto& parent = AccountSdkController::ShowLoadingTransformParent;
    CommonUiUtil::ShowMsg(parent, text, AccountSdk::ToastSeconds);
    CommonUiUtil::HideLoadingWindow(parent);
}

}  // namespace

namespace detail {

// Passing null makes OnAgentLogout ignore answers until another agent is remembered.
void RememberSessionAgent(engine::Ref<CoreKit::Agent::BaseAccountAgent> agent) {
    auto& held = Held();
    std::lock_guard lock(held.mutex);
    held.sessionAgent = std::move(agent);
}

void ShowPasswordLoginUi() {
    const auto facade = AccountSdkUIFacade::GetAccountSdkUIFacade();
    facade->ShowView({});
    facade->ShowPasswordLoginUI();
}

}  // namespace detail

AccountSdkSettings AccountSdk::Settings() { return *HeldSettings().load(); }
void AccountSdk::SetSettings(AccountSdkSettings settings) {
    HeldSettings().store(std::make_shared<const AccountSdkSettings>(std::move(settings)));
}

// ---- configuration builder ----

std::shared_ptr<CoreKit::Config::GameConfig> AccountSdkConfigBuilder::Build(std::shared_ptr<CoreKit::Config::GameConfig> config,
                                                                            const Action& action) {
    // The builder shares the caller's object, so the edits show in the config returned. With a
    // null config the action still runs, and the setters return without effect.
    AccountSdkConfigBuilder builder(config);
    builder.Run(action);
    return config;
}

AccountSdkConfigBuilder& AccountSdkConfigBuilder::Run(const Action& action) {
    // An empty action is skipped, since calling an empty std::function throws.
    if (action) action(*this);
    return *this;
}

void AccountSdkConfigBuilder::UsePasswordAuthAccountType(PasswordAuthAccountType accountType) {
    if (!Config || !Config->Distro.GrantTypes) return;
    std::shared_ptr<CoreKit::Config::PasswordAuthGrantType> password;
    for (const auto& grant : *Config->Distro.GrantTypes) {
        // The first entry typed "Password" decides. If it is not a PasswordAuthGrantType the cast
        // gives null and nothing changes, even when a later entry would fit.
        if (grant && grant->Type == "Password") {
            password = std::dynamic_pointer_cast<CoreKit::Config::PasswordAuthGrantType>(grant);
            break;
        }
    }
    if (!password) return;
    password->AllowLogin = accountType;
    if (!password->AllowRegister) password->AllowRegister.emplace();
    password->AllowRegister->AccountType = accountType;
    // Phone opens the Phone field and leaves Email untouched; PhoneAndEmail sets the grant but no
    // field, because FieldOf gives null.
    if (const auto field = FieldOf(Config->Distro, accountType)) field->Editable = EditableKind::Always;
}

void AccountSdkConfigBuilder::DisableProfileFieldByPasswordAccountType(PasswordAuthAccountType accountType) {
    if (!Config) return;
    // Needs no password grant, unlike UsePasswordAuthAccountType. Phone locks only the Phone
    // field, and PhoneAndEmail locks neither.
    if (const auto field = FieldOf(Config->Distro, accountType)) field->Editable = EditableKind::Never;
}

void AccountSdkConfigBuilder::UseComplexPasswordCheck(bool useComplexPasswordCheck) {
    if (!Config) return;
    // Created only when absent, so other rules already set are kept.
    if (!Config->Distro.AdditionalRules) Config->Distro.AdditionalRules.emplace();
    Config->Distro.AdditionalRules->UseComplexPasswordCheck = useComplexPasswordCheck;
}

// ---- the facade ----

AccountSdk::AccountSdk(std::shared_ptr<Core::TandelleServiceCore> core) : core_(std::move(core)) {
    // Checked here because Create and the later calls use core_ without asking again.
    if (!core_) throw std::invalid_argument("AccountSdk: no service front");
}

AccountSdk::~AccountSdk() = default;

std::shared_ptr<AccountSdk> AccountSdk::Create(std::shared_ptr<Core::TandelleServiceCore> core) {
    // The constructor is private, out of reach of std::make_shared, hence the plain new. It throws
    // on a null core before any process-wide state is touched.
    std::shared_ptr<AccountSdk> sdk(new AccountSdk(std::move(core)));
    sdk->Root = AccountSdkUIFacade::GetCloudSaveCanvas();
    // Shared by the whole process, so the newest facade's root becomes the parent for messages and
    // loading windows, including those asked for through an older facade.
    AccountSdkController::ShowLoadingTransformParent = sdk->Root;
    AccountSdkController::ShowLoadingCloudSaveParent = sdk->Root;

    // The hooks and the switch of user: one registration for the process, the newest facade answering.
    auto& held = Held();
    const auto hub = sdk->core_->AgentAdaptor.AgentHub;
    std::lock_guard lock(held.mutex);
    if (!held.uiHooks) {
        held.uiHooks = true;
        BindUiHooks(held.unbind);
    }
    if (held.hub.get() != hub.get()) {
        // A new hub (a new engine): the old registrations went with the old one.
        held.privacy = held.agentLogout = held.switchUser = 0;
        held.sessionAgent = nullptr;
        held.hub = hub;
    }
    if (hub) {
        auto& callback = hub->Callback();
        if (held.switchUser) callback.onSwitchUser.Remove(held.switchUser);
        held.switchUser = callback.onSwitchUser.Add(
            [weak = std::weak_ptr<AccountSdk>(sdk)](const std::string& credential, const CoreKit::Agent::AgentRef& agent) {
                // The weak pointer keeps the hub's callback from holding the facade alive; once
                // the facade is gone, a switch of user is ignored.
                if (const auto self = weak.lock()) self->OnSwitchUserHandle(credential, agent);
            });
        // OnAgentLogout is bound to no facade, so one registration per hub serves later facades
        // too.
        if (!held.agentLogout) held.agentLogout = callback.onLogout.Add(&OnAgentLogout);
    }
    return sdk;
}

// Takes back only what went through Keep; the handlers on the agent hub stay. With both flags
// cleared, the next Create binds the UI hooks again and the next Bootstrap the localize binder.
void AccountSdk::ResetForTests() {
    auto& held = Held();
    std::lock_guard lock(held.mutex);
    for (const auto& unbind : held.unbind) unbind();
    held.unbind.clear();
    held.uiHooks = held.localizeBinder = false;
}

std::shared_ptr<AccountSdk> AccountSdk::Bootstrap(const AccountSdkConfig& config) {
    if (!config.Core) throw std::invalid_argument("AccountSdk.Bootstrap: no service front");
    Localization::Instance().Inject(std::make_shared<ConcreteLocalization>());
    Utils::ResourcesHelper::Instance().Inject(std::make_shared<Utils::ConcreteResources>());
    Utils::UI::AccountSdkPrefabs::RegisterKit();
    const auto sdk = Create(config.Core);
    // Runs while StateManager is still unset, so SwitchLanguage sets the term table without
    // writing the language back to the context it was just read from.
    sdk->SwitchLanguage(config.Core->Context->GameLang());

    auto& held = Held();
    {
        // Create took the same mutex and has released it by now; holding it across that call would
        // deadlock.
        std::lock_guard lock(held.mutex);
        if (!held.localizeBinder) {
            held.localizeBinder = true;
            Keep(held.unbind, Utils::CloudSaveUiUtil::AddLocalizeAction,
                 [](const engine::Ref<platform::Text>& text, const std::string& term) {
                if (!text) return;
                auto& object = text->gameObject();
                auto localize = object.GetComponent<platform::localization::LocalizeTerm>();
                // An existing component is reused, so localizing the same text again changes its
                // term instead of adding a second component.
                if (!localize) localize = object.AddComponent<platform::localization::LocalizeTerm>();
                localize->SetTerm(term);
            });
        }
    }

    const auto manager = std::make_shared<AccountStateManager>(config.Core, config.Config ? config.Config : config.Core->GameConfig);
    // Published before the event below, so a handler of Initialized can already reach Instance,
    // although the facade's StateManager is still empty and isInit is false.
    AccountStateManager::Instance.store(manager);
    manager->Events.Initialized();
    sdk->StateManager = manager;
    sdk->isInit = true;

    if (const auto hub = manager->Core->AgentAdaptor.AgentHub) {
        std::lock_guard lock(held.mutex);
        auto& privacy = hub->Callback().onDisAgreePrivacy;
        // Removed and added again, so one refusal of the privacy terms runs the handler once after
        // repeated starts. Create has zeroed the token if the hub changed, so an old hub's token
        // is never removed from a new one.
        if (held.privacy) privacy.Remove(held.privacy);
        held.privacy = privacy.Add(&OnDisAgreePrivacy);
    }
    AccountSdkUIFacade::GetCloudSaveCanvas();
    return sdk;
}

// "ChineseSimplified" is looked up as "Chinese"; other names go through unchanged. If the table
// does not accept the name, the system language is tried, but the context is still given the
// requested one.
void AccountSdk::SwitchLanguage(const std::string& languageStr) {
    const std::string language = languageStr == "ChineseSimplified" ? "Chinese" : languageStr;
    auto& table = platform::localization::TermTable::Instance();
    if (!table.SetCurrentLanguage(language))
        table.SetCurrentLanguage(engine::SystemLanguageName(engine::Application::systemLanguage()));
    if (StateManager) core_->Context->SetGameLang(language);
}

// Goes through the text form, so an engine language name gets the same mapping and fallback.
void AccountSdk::SwitchLanguage(engine::SystemLanguage language) { SwitchLanguage(std::string(engine::SystemLanguageName(language))); }

AccountSdk& AccountSdk::ShowUiView() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->ShowView({});
    return *this;
}

AccountSdk& AccountSdk::HideUiView() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->HideView({});
    return *this;
}

AccountSdk& AccountSdk::ShowAccountData() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->ClickDataBtn();
    return *this;
}

AccountSdk& AccountSdk::ShowCloudSaveInfo() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->ClickInfoBtn();
    return *this;
}

AccountSdk& AccountSdk::ShowCloudInfo() { return ShowCloudSaveInfo(); }

AccountSdk& AccountSdk::ShowUIRightBottom() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->ShowRightBottom();
    return *this;
}

AccountSdk& AccountSdk::HideUIRightBottom() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->HideRightBottom();
    return *this;
}

void AccountSdk::ShowAccountInformationBtn() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->AccountInformationBtn->gameObject().SetActive(true);
}

void AccountSdk::HideAccountInformationBtn() {
    AccountSdkUIFacade::GetAccountSdkUIFacade()->AccountInformationBtn->gameObject().SetActive(false);
}

AccountSdk& AccountSdk::SetCanvasSortingOrder(int order) {
    // Without a root or a canvas component the order is dropped silently, and the chain of calls
    // goes on.
    if (Root)
        if (const auto canvas = Root->gameObject().GetComponent<platform::Canvas>()) canvas->SetSortingOrder(order);
    return *this;
}

void AccountSdk::ShowMsg(const std::string& msg) {
    // Uses the shared parent and not this facade's Root, so the message shows on the newest
    // facade's canvas.
    CommonUiUtil::ShowMsg(AccountSdkController::ShowLoadingTransformParent, msg, ToastSeconds);
}

std::shared_ptr<AccountStateManager> AccountSdk::Manager() const {
    // Reads the process-wide instance and not the StateManager member, so after a second Bootstrap
    // an older facade works with the new manager too. Callers get a non-null manager or a
    // logic_error.
    auto manager = AccountStateManager::Instance.load();
    if (!manager) throw std::logic_error("AccountSdk: Bootstrap has not run");
    return manager;
}

// May be null; Create and Bootstrap both test the hub before they register on it.
engine::Ref<CoreKit::Agent::AgentHub> AccountSdk::Hub() const { return core_->AgentAdaptor.AgentHub; }

}  // namespace Tandelle::Services::Accounts
