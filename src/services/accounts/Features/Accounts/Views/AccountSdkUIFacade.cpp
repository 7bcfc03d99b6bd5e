/*
 * Builds the account window on demand and routes navigation events, account hooks and button
 * clicks to the views inside it. GetAccountSdkUIFacade instantiates the window under the
 * persistent canvas and adds the facade, whose InitView resolves the children, attaches the views,
 * subscribes, hides everything and finally publishes itself in Current(). After that, handlers
 * either open one fixed view or go through GetLoginView, which picks one of two login panels from
 * the account state. The account state must exist before the first facade is made. Subscriptions
 * made in InitView are undone in OnDestroy, guarded by subscribed_.
 */
#include "services/accounts/Features/Accounts/Views/AccountSdkUIFacade.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "services/accounts/Features/Accounts/SdkEvents.h"
#include "services/accounts/Features/Accounts/Views/AccountChangePasswordView.h"
#include "services/accounts/Features/Accounts/Views/AccountFormViews.h"
#include "services/accounts/Features/Accounts/Views/AccountInformationView.h"
#include "services/accounts/Features/Accounts/Views/AccountLoginView.h"
#include "services/accounts/Features/Accounts/Views/EmailLoginRegisteView.h"
#include "services/accounts/Features/Accounts/Views/PhoneRegisteView.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "services/types/TypeName.h"
#include "text/Format.h"
#include "ui/Canvas.h"
#include "ui/InputField.h"

namespace Tandelle::Services::Accounts {

namespace {

using Core::Libs::LogHelper;
using Utils::CloudSaveUiUtil;
using Utils::CommonUiUtil;
using Utils::EventSystem;
using Utils::NewUIEventEnum;
using Utils::UI::AccountSdkPrefabs;
using Utils::UI::BaseUIView;

// Used both to look the canvas up and to name a new one, so the two must stay the same string.
constexpr std::string_view kCanvasName = "AccountsCanvas";

// Holds the one live facade. InitView assigns it as its last step, so a facade that failed halfway
// is not handed out from here.
engine::Ref<AccountSdkUIFacade>& Current() {
    static engine::Ref<AccountSdkUIFacade> current;
    return current;
}

// Through the injected loader; before one is injected, the engine's registry of our templates.
engine::Ref<engine::GameObject> LoadTemplate(std::string_view path) {
    AccountSdkPrefabs::RegisterAll();
    try {
        // A null result and a std::logic_error both fall through to the engine lookup below; an
        // exception of another type goes on to the caller.
        if (auto found = Utils::ResourcesHelper::Instance().Load<engine::GameObject>(path)) return found;
    } catch (const std::logic_error&) {
    }
    return engine::Resources::Load(path);
}

// The button shows unless the configuration says otherwise: a missing manager, config or rule set
// counts as true, and only rules with ShowCloudInfoButton set to false hide it.
bool ShowsCloudInfoButton() {
    const auto manager = Views::Manager();
    if (!manager || !manager->Config) return true;
    const auto& rules = manager->Config->Distro.AdditionalRules;
    return !rules || rules->ShowCloudInfoButton;
}

// Without a manager this is false, so callers treat password login as available.
bool OnlyOAuth() {
    const auto manager = Views::Manager();
    return manager && manager->OnlyLoginByOAuth();
}

bool LoggedIn() { return !Views::NotLoggedIn(); }

// Reuses a view component that the template already carries and adds one only when it is absent,
// so the object does not end up with two of the same type.
template <class V>
engine::Ref<V> AddView(const engine::Ref<engine::GameObject>& object) {
    auto view = object->GetComponent<V>();
    return view ? view : object->AddComponent<V>();
}

// Ignores a null button, so the right-bottom buttons can be switched even if InitView has not
// resolved them.
void SetShown(const engine::Ref<platform::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

// Shown or hidden through the group alone: the object stays active.
void SetVisible(const engine::Ref<platform::CanvasGroup>& group, bool visible) {
    if (!group) return;
    // The three settings change together: alpha affects only the look, so a window that merely
    // turned transparent could still take clicks and block what lies behind it.
    group->SetAlpha(visible ? 1.0f : 0.0f);
    group->SetInteractable(visible);
    group->SetBlocksRaycasts(visible);
}

// A listener the messenger no longer knows (it was cleared) is gone already.
template <class F>
void Unlisten(F&& remove) {
    try {
        remove();
    } catch (const EventSystem::ListenerException&) {
    }
}

// Adding and removing go through the same key, object and method, so one list of calls in
// Subscribe serves both directions and cannot drift apart.
template <class T, class M>
void Listen(NewUIEventEnum key, T* self, M method, bool on) {
    if (on)
        EventSystem::AddListener(key, self, method);
    else
        Unlisten([&] { EventSystem::RemoveListener(key, self, method); });
}

// The counterpart of Listen for hook lists, which are objects of their own rather than keys in the
// messenger.
template <class L, class T, class M>
void Hook(L& list, T* self, M method, bool on) {
    if (on)
        list.Add(self, method);
    else
        list.Remove(self, method);
}

}  // namespace

AccountSdkUIFacade::~AccountSdkUIFacade() {
    // Covers a facade whose tear-down has not run yet. After an earlier OnDestroy, subscribed_ is
    // already false and the subscriptions are not removed a second time.
    OnDestroy();
    if (!Current()) Current() = {};
}

engine::Ref<engine::Transform> AccountSdkUIFacade::GetCloudSaveCanvas() {
    if (const auto found = engine::GameObject::Find(kCanvasName)) return &found->transform();
    engine::Ref<engine::GameObject> made;
    if (const auto tpl = LoadTemplate(AccountSdkPrefabs::accountsCanvasPath)) made = engine::Object::Instantiate(tpl);
    // With no template to be had, a bare object carrying just a Canvas component takes its place,
    // so callers still get a parent for the window.
    if (!made) {
        made = engine::GameObject::Create(std::string(kCanvasName));
        made->AddComponent<platform::Canvas>();
    }
    // The name is what the Find above searches for. Without it, the next call would miss this
    // canvas and build a second one.
    made->SetName(std::string(kCanvasName));
    engine::Object::DontDestroyOnLoad(made);
    return &made->transform();
}

engine::Ref<AccountSdkUIFacade> AccountSdkUIFacade::GetAccountSdkUIFacade() {
    // Checked before the account state, so an existing facade is returned even when there is no
    // manager.
    if (Current()) return Current();
    if (!Views::Manager()) throw std::logic_error("AccountSdkUIFacade: the account state does not exist yet");
    const auto tpl = LoadTemplate(AccountSdkPrefabs::loginWindowPath);
    if (!tpl) throw std::logic_error("AccountSdkUIFacade: no template \"" + std::string(AccountSdkPrefabs::loginWindowPath) + "\"");
    auto window = engine::Object::Instantiate(tpl, GetCloudSaveCanvas());
    auto facade = window->AddComponent<AccountSdkUIFacade>();
    // hasInitView tells whether initialisation went through. A half-built window is destroyed at
    // once, so it does not stay under the persistent canvas and the next call starts again from
    // the template.
    if (!facade || !facade->hasInitView) {
        // The reason was logged with the failed initialisation.
        engine::Object::DestroyImmediate(window);
        throw std::logic_error("AccountSdkUIFacade: the login window failed to initialise");
    }
    return facade;
}

// Goes through GetAccountSdkUIFacade, so with no live facade it builds the window first, and it
// throws under the same conditions. It hides the current login panel only, not the other views.
void AccountSdkUIFacade::HideCloudSave() {
    if (const auto view = GetAccountSdkUIFacade()->GetLoginView()) view->HideView({});
}

void AccountSdkUIFacade::SetAutoShowRightBottom(bool isAutoShow) { _isAutoShowInfoBtn = isAutoShow; }

void AccountSdkUIFacade::InitView() {
    if (!Views::Manager()) throw std::logic_error("AccountSdkUIFacade: the account state does not exist yet");
    auto& root = transform();
    // Every child first: a template fault leaves nothing subscribed.
    CloudSaveInfoBtn = Views::Child<platform::Button>(root, "CloudSaveInfoBtn");
    AccountInformationBtn = Views::Child<platform::Button>(root, "AccountInformationBtn");
    const auto loginObject = Views::Child<engine::GameObject>(root, "AccountLoginView");
    const auto phoneObject = Views::Child<engine::GameObject>(root, "PhoneRegisteView");
    const auto emailObject = Views::Child<engine::GameObject>(root, "EmailLoginRegisteView");
    const auto changeEmailObject = Views::Child<engine::GameObject>(root, "ChangeEmailView");
    const auto informationObject = Views::Child<engine::GameObject>(root, "AccountInformationView");
    const auto changePasswordObject = Views::Child<engine::GameObject>(root, "AccountChangePasswordView");
    const auto verifyObject = Views::Child<engine::GameObject>(root, "CommonPhoneVerifyView");
    const auto cloudSaveObject = Views::Child<engine::GameObject>(root, "CloudSaveInfoView");
    // The views are attached only now that each lookup above has succeeded.
    _accountLoginView = AddView<AccountLoginView>(loginObject);
    _phoneRegisteView = AddView<PhoneRegisteView>(phoneObject);
    _emailLoginRegisteView = AddView<EmailLoginRegisteView>(emailObject);
    _changeEmailView = AddView<ChangeEmailView>(changeEmailObject);
    _accountInformationView = AddView<AccountInformationView>(informationObject);
    _accountChangePasswordView = AddView<AccountChangePasswordView>(changePasswordObject);
    _commonPhoneVerifyView = AddView<CommonPhoneVerifyView>(verifyObject);
    _cloudSaveInfoView = AddView<CloudSaveInfoView>(cloudSaveObject);

    // Both views must be attached by this point, since the information view is handed the
    // verification view to work with.
    _accountInformationView->SetPhoneVerifyView(_commonPhoneVerifyView);
    _canvasGroup = GetComponent<platform::CanvasGroup>();
    if (!_canvasGroup) _canvasGroup = gameObject().AddComponent<platform::CanvasGroup>();

    CloudSaveInfoBtn->onClick.AddListener([this] { ClickInfoBtn(); });
    AccountInformationBtn->onClick.AddListener([this] { ClickDataBtn(); });

    // Set before the first AddListener: if a later subscription throws, OnDestroy still enters the
    // removal branch, and Unlisten swallows the messenger's exception for listeners that were
    // never reached.
    subscribed_ = true;
    // A lambda cannot be named again for removal the way a method pointer can, so the returned
    // token is kept for OnDestroy. This is also why the event is not listed in Subscribe.
    closeCloudSaveToken_ = EventSystem::AddListener<>(NewUIEventEnum::CloseCloudSaveView, [] { HideCloudSave(); });
    Subscribe(true);

    for (const auto& field : GetComponentsInChildren<platform::InputField>(true))
        if (field->textComponent()) field->textComponent()->SetHorizontalOverflow(platform::HorizontalWrapMode::Wrap);

    SetShown(CloudSaveInfoBtn, ShowsCloudInfoButton());
    // The static flag decides only this starting state; a later ShowRightBottom shows the button
    // whatever the flag says.
    SetShown(AccountInformationBtn, _isAutoShowInfoBtn);

    // The window starts with no view open; a login panel appears only through ShowPasswordLoginUI
    // or a navigation event. EmailLoginRegisteView::HideView writes to its input fields, so the
    // views must be initialised before this loop.
    for (const auto& view : Views()) view->HideView({});
    BaseUIView::InitView();
    // Published last, so GetAccountSdkUIFacade cannot return a facade whose views or listeners are
    // incomplete.
    Current() = engine::Ref<AccountSdkUIFacade>(this);
}

// The single list of subscriptions for both set-up and tear-down: an entry added here is removed
// by OnDestroy without further work.
void AccountSdkUIFacade::Subscribe(bool on) {
    Listen(NewUIEventEnum::OpenPhoneRegisteView, this, &AccountSdkUIFacade::OpenPhoneRegisteView, on);
    Listen(NewUIEventEnum::OpenChangeAccountPasswordView, this, &AccountSdkUIFacade::OpenChangePasswordView, on);
    Listen(NewUIEventEnum::OpenLoginView, this, &AccountSdkUIFacade::OpenLoginView, on);
    Listen(NewUIEventEnum::CloseLoginView, this, &AccountSdkUIFacade::CloseAccountLoginView, on);
    Listen(NewUIEventEnum::OpenChangeEmailView, this, &AccountSdkUIFacade::OpenChangeEmailView, on);
    Listen(NewUIEventEnum::AddUseAccount, this, &AccountSdkUIFacade::AddUsedAccount, on);
    // The hook lists exist outside this object and are given its raw pointer, so each entry has to
    // be removed before the facade goes away.
    Hook(SdkEvents::LogoutAction, this, &AccountSdkUIFacade::LogOut, on);
    Hook(SdkEvents::LoginResultAction, this, &AccountSdkUIFacade::OnLoginResult, on);
    Hook(CommonUiUtil::FocusCheckAction, this, &AccountSdkUIFacade::FoucusAction, on);
    Hook(CloudSaveUiUtil::AddAccountViewAction, this, &AccountSdkUIFacade::AddUsedAccount, on);
    Hook(CloudSaveUiUtil::OpenBindPhoneViewAction, this, &AccountSdkUIFacade::OpenBindPhoneViewAction, on);
    Hook(CloudSaveUiUtil::OpenLoginViewAction, this, &AccountSdkUIFacade::OpenLoginViewAction, on);
}

void AccountSdkUIFacade::OnDestroy() {
    // Clearing the flag first makes a repeated call skip this block. It is also skipped when
    // InitView threw while looking up children, as nothing was subscribed then.
    if (subscribed_) {
        subscribed_ = false;
        Unlisten([&] { EventSystem::RemoveListener<>(NewUIEventEnum::CloseCloudSaveView, closeCloudSaveToken_); });
        Subscribe(false);
    }
    // The engine tears down the live ones; the views' tear-downs run at most once each.
    for (const auto& view : Views())
        if (!view->isActiveAndEnabled()) view->OnDestroy();
}

// Leaves out references that are still null, for instance after an InitView that stopped early, so
// callers can dereference each element unchecked.
std::vector<engine::Ref<BaseUIView>> AccountSdkUIFacade::Views() const {
    std::vector<engine::Ref<BaseUIView>> views;
    for (engine::Ref<BaseUIView> view :
         {engine::Ref<BaseUIView>(_accountLoginView), engine::Ref<BaseUIView>(_phoneRegisteView),
          engine::Ref<BaseUIView>(_emailLoginRegisteView), engine::Ref<BaseUIView>(_changeEmailView),
          engine::Ref<BaseUIView>(_accountInformationView), engine::Ref<BaseUIView>(_accountChangePasswordView),
          engine::Ref<BaseUIView>(_commonPhoneVerifyView), engine::Ref<BaseUIView>(_cloudSaveInfoView)})
        if (view) views.push_back(view);
    return views;
}

void AccountSdkUIFacade::ShowView(const Utils::UI::ViewObjects&) {
    SetVisible(_canvasGroup, true);
    SetActive(true);
}

void AccountSdkUIFacade::HideView(const Utils::UI::ViewObjects&) {
    SetVisible(_canvasGroup, false);
    SetActive(false);
}

// Evaluated anew on each call, so a change of LoginPlaneType takes effect with the next event.
// Without a manager the phone-or-e-mail panel is chosen. The result is null until InitView has
// attached the views.
engine::Ref<BaseUIView> AccountSdkUIFacade::GetLoginView() const {
    const auto manager = Views::Manager();
    const bool phoneOrEmail = !manager || manager->State->View.LoginPlaneType == LoginPlaneType::PhoneOrEmail;
    if (phoneOrEmail) return _accountLoginView;
    return _emailLoginRegisteView;
}

void AccountSdkUIFacade::ShowPasswordLoginUI() {
    const bool loggedIn = LoggedIn();
    LogHelper::Instance().Log(platform::Format("InitChildView {0}", loggedIn));
    const bool onlyOAuth = OnlyOAuth();
    if (onlyOAuth && !loggedIn) HideRightBottom();
    const auto loginView = GetLoginView();
    // The panel opens in one case out of four: not logged in and not OAuth-only. Someone already
    // logged in, or a build that allows only OAuth, gets it hidden.
    if (loggedIn || onlyOAuth)
        loginView->HideView({});
    else
        loginView->ShowView({});
    const engine::Ref<BaseUIView> other =
        loginView == _accountLoginView ? engine::Ref<BaseUIView>(_emailLoginRegisteView) : engine::Ref<BaseUIView>(_accountLoginView);
    // The panel that was not picked is hidden in each case, so a change of LoginPlaneType between
    // two calls cannot leave both on screen.
    if (other) other->HideView({});

    const auto manager = Views::Manager();
    // Independent of the branch above: a banned user gets the toast whether or not a login panel
    // was opened.
    if (manager && manager->State->User.Banned)
        Views::Toast(Localization::Instance().GetErrorCodeLocalization(LegacyErrCode::Account_forbidden, ""), 2);
}

// Closes the account-information view before opening this one, and ClickDataBtn does the reverse,
// so these two buttons never leave both views open.
void AccountSdkUIFacade::ClickInfoBtn() {
    _accountInformationView->HideView({});
    _cloudSaveInfoView->ShowView({});
}

void AccountSdkUIFacade::ClickDataBtn() {
    _cloudSaveInfoView->HideView({});
    _accountInformationView->ShowView({});
}

void AccountSdkUIFacade::HideRightBottom() {
    SetShown(CloudSaveInfoBtn, false);
    SetShown(AccountInformationBtn, false);
}

void AccountSdkUIFacade::ShowRightBottom() {
    // The cloud-save button still obeys the configuration here, while the account-information
    // button is shown unconditionally.
    SetShown(CloudSaveInfoBtn, ShowsCloudInfoButton());
    SetShown(AccountInformationBtn, true);
}

// Views are checked first, then the two corner buttons unless the caller excludes them. With no
// view open and only CloudSaveInfoBtn active, passing false returns true and passing true returns
// false.
bool AccountSdkUIFacade::GetAccountisActiveAndEnabled(bool isIgnorerightbottombtn) const {
    for (const auto& view : Views())
        if (view->isActiveAndEnabled()) return true;
    if (isIgnorerightbottombtn) return false;
    for (const auto& button : {CloudSaveInfoBtn, AccountInformationBtn})
        if (button && button->gameObject().activeSelf()) return true;
    return false;
}

void AccountSdkUIFacade::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) return;
    // Taken first: an action may queue another one for the next regain.
    const auto actions = std::exchange(FocusActionList, {});
    for (const auto& action : actions) {
        // Each action has its own try block, so one failure does not cost the rest: with three
        // queued and the second throwing, the first and third still run and the error is logged.
        try {
            if (action) action();
        } catch (...) {
            LogHelper::Instance().LogError("AccountSdkUIFacade focus action Err " + Core::ExceptionText(std::current_exception()));
        }
    }
}

// Only logs. Closing the panel is left to the views, as EmailLoginRegisteView does by listening to
// the same hook.
void AccountSdkUIFacade::OnLoginResult(const AccountGenericResult& eventResult) {
    LogHelper::Instance().Log(platform::Format("OnLoginResult {0}", eventResult.IsOk()));
}

void AccountSdkUIFacade::OpenPhoneRegisteView() { _phoneRegisteView->ShowView({}); }

void AccountSdkUIFacade::OpenChangePasswordView(const std::string& account) {
    // The account travels as the single entry of the ViewObjects list.
    _accountChangePasswordView->ShowView({account});
}

void AccountSdkUIFacade::OpenLoginView(const std::string& account) {
    GetLoginView()->ShowView({});
    // Has to follow ShowView: the e-mail panel's ShowView triggers its drop-down, whose listener
    // can write the address field and would overwrite an account set earlier. An empty account
    // leaves the field as ShowView left it.
    if (!account.empty()) SetAccount(account);
}

void AccountSdkUIFacade::SetAccount(const std::string& account) {
    // SetAccount is not called through the base view type, so the chosen panel is identified by
    // comparison and the call goes to the concrete view. AddUsedAccount uses the same pattern.
    if (GetLoginView() == _accountLoginView)
        _accountLoginView->SetAccount(account);
    else
        _emailLoginRegisteView->SetAccount(account);
}

void AccountSdkUIFacade::CloseAccountLoginView() { GetLoginView()->HideView({}); }

void AccountSdkUIFacade::OpenChangeEmailView() { _changeEmailView->ShowView({}); }

void AccountSdkUIFacade::AddUsedAccount(const std::string& account) {
    if (GetLoginView() == _accountLoginView)
        _accountLoginView->AddUsedAccounts(account);
    else
        _emailLoginRegisteView->AddUsedAccounts(account);
}

void AccountSdkUIFacade::LogOut(bool logoutSuccess) {
    // A failed logout changes nothing. After a successful one the phone registration view is
    // closed, and in OAuth-only mode the whole window is hidden as well.
    if (!logoutSuccess) return;
    _phoneRegisteView->HideView({});
    if (OnlyOAuth()) HideView({});
}

void AccountSdkUIFacade::OpenBindPhoneViewAction(const std::function<void()>& action) {
    _accountInformationView->ClickBindPhoneBtn();
    // Handed over only after the click handler has returned, so nothing inside that handler can
    // run this action.
    _accountInformationView->SetHideBindPhoneCallback(action);
}

void AccountSdkUIFacade::OpenLoginViewAction() { GetLoginView()->ShowView({}); }

// Only queues the action. It runs from OnApplicationFocus at the next regain of focus, even if the
// application has focus right now.
void AccountSdkUIFacade::FoucusAction(const std::function<void()>& action) { FocusActionList.push_back(action); }

}  // namespace Tandelle::Services::Accounts
