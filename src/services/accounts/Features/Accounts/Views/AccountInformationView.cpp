/*
 * Fills the account panel from the state held by the account manager and passes the player's
 * button presses on to the rest of the accounts code. InitView must run first, because it looks up
 * the widgets that the other methods dereference; ShowView calls it on demand, then clears the
 * rows, fills those with a value and lets SetButtons pick the actions for a logged-in account.
 * Changing or binding a phone goes through a shared verification form: the click handler
 * configures and opens it, its result callback starts Complete, and Complete makes the server call
 * and closes the form on success.
 */
#include "services/accounts/Features/Accounts/Views/AccountInformationView.h"

#include "corekit/Sdk/Agent/CustomAgent/ChannelAccountAgents.h"
#include "engine/Debug.h"
#include "engine/RectTransform.h"
#include "services/accounts/Features/Accounts/Views/ViewSupport.h"
#include "services/accounts/Features/Localize/Localization.h"
#include "services/accounts/Utils/EventSystem.h"
#include "services/accounts/Utils/UI/CloudSaveUiUtil.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "task/MainThreadDispatcher.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts {

using CoreKit::Config::EditableKind;
using CoreKit::Config::ProfileField;
using Utils::CloudSaveUiUtil;
using Utils::CommonUiUtil;
using Utils::EventSystem;
using Utils::NewUIEventEnum;
using Views::Child;

namespace {

std::string Text(const char* key, const char* fallback) {
    return Localization::Instance().GetNetLocalization(key, fallback);
}

// Switches the field's parent rather than the field, so whatever else sits in that row disappears
// with it. InitView's paths put each field directly under its own row object, such as EmailContent
// above EmailInputField; an extra level between the two would make this hide the wrong object.
void SetRow(const engine::Ref<platform::InputField>& field, bool shown) {
    field->transform().parent()->gameObject().SetActive(shown);
}

// A missing profile reads as hidden.
bool Always(const std::optional<ProfileField>& field) { return field && field->Editable == EditableKind::Always; }
// Separate from the Editable test: SetButtons consults this flag instead of Always once an agent
// handles the session, so a field can be editable by one rule and refused by the other. A missing
// profile gives false here too.
bool ChannelAllowed(const std::optional<ProfileField>& field) { return field && field->ChannelAllowed; }

// Finds the agent for the way the current session logged in. The result is an empty reference when
// there is no adaptor or no hub, so callers test it before use; As on the result is how ShowView
// singles out one agent type.
engine::Ref<CoreKit::Agent::BaseAccountAgent> SessionAgent(const AccountStateManager& manager) {
    const auto& adaptor = manager.Front().AgentAdaptor;
    if (!adaptor || !adaptor->AgentHub) return {};
    return adaptor->AgentHub->GetAccountAgent(manager.State->Session.LoginBy);
}

}  // namespace

// Every path below is relative to the node passed with it: the rows hang under TextContent and the
// action buttons under BtnContent. Both containers are dereferenced right after their lookup, so
// the template must contain them, and renaming a node there means changing its path here.
void AccountInformationView::InitView() {
    auto& root = transform();
    TextContent = Child<engine::Transform>(root, "EmailLoginRegisteContent");
    auto& rows = *TextContent;
    ExitBtn = Child<platform::Button>(rows, "ExplainContent/Title/ExitBtn");
    BtnContent = Child<engine::Transform>(root, "BtnContent");
    EmailInputField = Child<platform::InputField>(rows, "EmailContent/EmailInputField");
    PhoneNumberInputField = Child<platform::InputField>(rows, "PhoneNumberContent/PhoneNumberInputField");
    ChannelName_ChannelUidInputField =
        Child<platform::InputField>(rows, "ChannelName_ChannelUidContent/ChannelName_ChannelUidInputField");
    ChannelUIDContentInputField = Child<platform::InputField>(rows, "ChannelUIDContent/ChannelUIDContentInputField");
    PlayerIdInputField = Child<platform::InputField>(rows, "PlayerIdContent/PlayerIdInputField");
    DeviceIdInputField = Child<platform::InputField>(rows, "DeviceIdContent/DeviceIdInputField");
    LocalCloudSaveTagInputField = Child<platform::InputField>(rows, "LocalCloudSaveTagContent/LocalCloudSaveTagInputField");
    auto& buttons = *BtnContent;
    ChangeEmailBtn = Child<platform::Button>(buttons, "ChangeEmailBtn");
    ChangePasswordBtn = Child<platform::Button>(buttons, "ChangePasswordBtn");
    ChangePhoneBtn = Child<platform::Button>(buttons, "ChangePhoneBtn");
    BindPhoneBtn = Child<platform::Button>(buttons, "BindPhoneBtn");
    BindAppleBtn = Child<platform::Button>(buttons, "BindAppleBtn");
    BindGoogleBtn = Child<platform::Button>(buttons, "BindGoogleBtn");
    LogOutBtn = Child<platform::Button>(buttons, "LogOutBtn");
    ExplainText = Child<platform::Text>(rows, "ExplainContent/Explain");

    // Ties an input field to the member that will hold its LongTouch and to its help text. The
    // touch entry points at the member because the loop below assigns it; a copied reference would
    // leave the member empty.
    struct Explain {
        engine::Ref<platform::InputField> field;
        engine::Ref<Utils::UI::LongTouch>* touch;
        const char* key;
        const char* text;
    };
    const Explain explains[] = {
        {EmailInputField, &EmailExplainLongTouch, "cloudsave/to_verify_your_account_cloudsave",
         "用于登录Tandelle游戏账号以及接收验证邮件"},
        {PhoneNumberInputField, &PhoneNumberExplainLongTouch, "cloudsave/to_verify_your_cell_number_cloudsave",
         "用于登录Tandelle游戏账号以及接收验证码"},
        {ChannelName_ChannelUidInputField, &ChannelName_ChannelUidExplainLongTouch,
         "cloudsave/channelname_channeluid_explain", "Tandelle统一账号的唯一标识"},
        {DeviceIdInputField, &DeviceIdExplainLongTouch, "cloudsave/to_identify_your_device", "用于标识你的设备码"},
        {LocalCloudSaveTagInputField, &LocalCloudSaveTagExplainLongTouch, "cloudsave/to_identify_your_copy_of_localsave",
         "用于标识你的本地存档"},
        {ChannelUIDContentInputField, &ChannelUIDLongTouch, "cloudsave/thirdparty_channel_uid", "用于标识你在渠道的身份"},
        {PlayerIdInputField, &PlayerIdExplainLongTouch, "cloudsave/player_id", "用于标识你在当前游戏内的身份"},
    };
    for (const auto& explain : explains) {
        auto& info = Child<engine::GameObject>(explain.field->transform(), "InfoBtn")->transform();
        // Reuses a LongTouch the template already carries and adds one otherwise, so a button does
        // not end up with two components reacting to the same press.
        auto touch = info.GetComponent<Utils::UI::LongTouch>();
        if (!touch) touch = info.gameObject().AddComponent<Utils::UI::LongTouch>();
        *explain.touch = touch;
        auto image = Child<engine::GameObject>(info, "Image/Image");
        // The callback outlives the table, so it owns copies of the key and the text. Translation
        // happens on the press, not here, so the help follows the language in force at that time.
        // The seven rows share the single ExplainText, which is filled before it is made visible
        // and hidden again on release, while the icon does the opposite.
        touch->onLongTouch = [this, image, key = std::string(explain.key), text = std::string(explain.text)](bool held) {
            image->SetActive(!held);
            if (held) ExplainText->SetText(Localization::Instance().GetNetLocalization(key, text));
            ExplainText->gameObject().SetActive(held);
        };
    }
    ExplainText->gameObject().SetActive(false);

    ExitBtn->onClick.AddListener([this] { ClickExitBtn(); });
    ChangeEmailBtn->onClick.AddListener([this] { ClickChangeEmailBtn(); });
    ChangePasswordBtn->onClick.AddListener([this] { ClickChangePasswordBtn(); });
    ChangePhoneBtn->onClick.AddListener([this] { ClickChangePhoneBtn(); });
    BindPhoneBtn->onClick.AddListener([this] { ClickBindPhoneBtn(); });
    BindAppleBtn->onClick.AddListener([this] { ClickBindAppleBtn(); });
    BindGoogleBtn->onClick.AddListener([this] { ClickBindGoogleBtn(); });
    LogOutBtn->onClick.AddListener([this] { ClickLogOutBtn(); });

    // Registers a label by key instead of setting its text once. The path is relative to the
    // widget given as parent, which is why "Placeholder" and "Text" can repeat for different
    // fields and buttons.
    auto localize = [](engine::Transform& parent, const char* path, const char* key) {
        CloudSaveUiUtil::AddLocalize(Child<platform::Text>(parent, path), key);
    };
    localize(rows, "ExplainContent/Title/Text", "cloudsave/account_info");
    localize(EmailInputField->transform(), "Placeholder", "cloudsave/email");
    localize(PhoneNumberInputField->transform(), "Placeholder", "cloudsave/cell_number");
    localize(ChannelName_ChannelUidInputField->transform(), "Placeholder", "cloudsave/channel_name_channel_uid");
    localize(DeviceIdInputField->transform(), "Placeholder", "cloudsave/deviceid");
    localize(LocalCloudSaveTagInputField->transform(), "Placeholder", "cloudsave/save_id");
    localize(ChangeEmailBtn->transform(), "Text", "cloudsave/change_email");
    localize(ChangePasswordBtn->transform(), "Text", "cloudsave/reset_password");
    localize(ChangePhoneBtn->transform(), "Text", "cloudsave/change_phone_number");
    localize(BindPhoneBtn->transform(), "Text", "cloudsave/bind_phone");
    localize(BindAppleBtn->transform(), "Text", "ui/bind_apple");
    localize(BindGoogleBtn->transform(), "Text", "ui/bind_google_play");
    localize(LogOutBtn->transform(), "Text", "cloudsave/logout");
    BaseUIView::InitView();
}

// Gives the registered handlers a chance to replace what a row shows, so it has to run after the
// plain value has been set. Each handler is called, but a later answer overwrites an earlier one,
// even with an empty string: answers "A" and then "" leave the field as it was. With no handlers
// the field is not touched at all, including its rich text setting.
void AccountInformationView::FixData(platform::InputField& inputField, const std::string& value) {
    const auto handlers = FixDataString.Snapshot();
    if (handlers.empty()) return;
    std::string answer;
    for (const auto& handler : handlers) answer = (*handler)(AccountSdkController::DataType::DeviceId, value);
    // Rich text is enabled before the new text goes in, so markup in an answer is rendered instead
    // of being displayed as tags.
    if (inputField.textComponent()) inputField.textComponent()->SetSupportRichText(true);
    if (!answer.empty()) inputField.SetText(answer);
}

// Can be called again while the panel is already open to refresh it: rows and buttons are rebuilt
// from the current state, and just the repositioning at the end is skipped. Without a manager the
// identifier rows stay hidden and the button block is switched off.
void AccountInformationView::ShowView(const Utils::UI::ViewObjects& objects) {
    if (!hasInitView) InitView();
    const engine::Ref<platform::InputField> fields[] = {
        EmailInputField,    PhoneNumberInputField,       ChannelName_ChannelUidInputField, PlayerIdInputField,
        DeviceIdInputField, LocalCloudSaveTagInputField, ChannelUIDContentInputField};
    for (const auto& field : fields) field->ForceLabelUpdate();
    // A hidden row keeps no earlier account's value (the change-password button reads the phone row).
    for (const auto& field : {EmailInputField, PhoneNumberInputField, ChannelName_ChannelUidInputField,
                              PlayerIdInputField, DeviceIdInputField, ChannelUIDContentInputField}) {
        SetRow(field, false);
        field->SetText("");
    }

    const auto manager = Views::Manager();
    const std::string dataId = manager ? manager->Events.GetLocalDataId().value_or("") : "";
    LocalCloudSaveTagInputField->SetText(dataId);
    SetRow(LocalCloudSaveTagInputField, !dataId.empty());

    if (manager) {
        const auto& state = *manager->State;
        const auto& adaptor = manager->Front().AgentAdaptor;
        if (adaptor && adaptor->AgentHub) {
            // First of up to three sources for the channel row, weakest first. The id from the
            // native user info replaces this one further down, and for one agent type the user
            // name replaces that. With hub id "u1", native id "n7" and name "nick", the row reads
            // "nick" for that agent and "n7" for others; without a native id it stays "u1".
            const std::string channelUid = adaptor->AgentHub->userInfo.GetThirdPartyUserId().value_or("");
            if (!channelUid.empty()) {
                ChannelUIDContentInputField->SetText(channelUid);
                SetRow(ChannelUIDContentInputField, true);
            }
        }
        const User& user = state.User;
        // An empty address counts the same as a missing one, so the row remains hidden and the
        // handlers are not asked. The phone below follows the same rule.
        if (const std::string email = user.Email.value_or(""); !email.empty()) {
            EmailInputField->SetText(email);
            SetRow(EmailInputField, true);
            FixData(*EmailInputField, email);
        }
        if (const std::string phone = user.Phone.value_or(""); !phone.empty()) {
            PhoneNumberInputField->SetText(phone);
            SetRow(PhoneNumberInputField, true);
            FixData(*PhoneNumberInputField, phone);
            BindPhoneBtn->gameObject().SetActive(false);
        }
        // Zero means no row. A negative id still opens the row but with blank text, so -1 gives an
        // empty visible field and 42 gives "42". The handlers receive the account name here, not
        // the number, so an answer can put a different value in place of the id.
        if (user.Id != 0) {
            ChannelName_ChannelUidInputField->SetText(user.Id > 0 ? std::to_string(user.Id) : "");
            SetRow(ChannelName_ChannelUidInputField, true);
            FixData(*ChannelName_ChannelUidInputField, user.AccountName.value_or(""));
        }
        // Same rule for zero and negative values as above, except that the handlers get the number
        // itself: for -1 the field starts blank while they are handed "-1".
        if (user.PlayerId != 0) {
            PlayerIdInputField->SetText(user.PlayerId > 0 ? std::to_string(user.PlayerId) : "");
            SetRow(PlayerIdInputField, true);
            FixData(*PlayerIdInputField, std::to_string(user.PlayerId));
        }
        if (user.NativeUserInfo && !user.NativeUserInfo->Id.value_or("").empty()) {
            ChannelUIDContentInputField->SetText(*user.NativeUserInfo->Id);
            SetRow(ChannelUIDContentInputField, true);
            // Runs after the native id has been set and replaces it with the name. A missing name
            // leaves the row visible but blank, since the id is not restored.
            if (SessionAgent(*manager).As<CoreKit::Agent::ZedazEvaAccountAgent>()) {
                ChannelUIDContentInputField->SetText(user.NativeUserInfo->Name.value_or(""));
                engine::Debug::Log("AccountInformationView shows the channel user name");
            }
        }
        // The state's own id steps in just when the event returns no value; an empty string that
        // was returned is kept. This row is shown whenever there is a manager, even with no
        // account logged in.
        const std::string deviceId = manager->Events.GetLocalDeviceId().value_or(state.UniqueId);
        DeviceIdInputField->SetText(deviceId);
        SetRow(DeviceIdInputField, true);
        FixData(*DeviceIdInputField, deviceId);
    }

    // SetButtons dereferences the manager without a check, so it may run only behind this test.
    // When nobody is logged in the individual buttons keep their old state, but hiding their
    // container takes them off the screen.
    const bool loggedIn = manager && manager->HasLoggedIn();
    if (loggedIn) SetButtons();
    BtnContent->gameObject().SetActive(loggedIn);

    // Must be read before the base class shows the view, or a first opening could not be told from
    // a refresh. Running Place on a refresh would make the open panel vanish for a frame.
    const bool wasActive = Active();
    BaseUIView::ShowView(objects);
    if (!wasActive) StartCoroutine(Place());
}

// Decides button visibility in passes, where a later pass overrides an earlier one: registration
// types first, then the binding and logout rules, then the agent's permissions, and finally the
// guest restriction. The order matters. A guest without a phone whose agent allows phone changes
// gets the bind button from the agent pass and loses it again in the last one.
void AccountInformationView::SetButtons() {
    const auto manager = Views::Manager();
    const auto& state = *manager->State;
    const User& user = state.User;
    const auto& profiles = manager->Config ? manager->Config->Distro.Profiles : std::nullopt;
    const CoreKit::Config::Profiles none;
    const auto& p = profiles ? *profiles : none;
    auto show = [](const engine::Ref<platform::Button>& button, bool shown) { button->gameObject().SetActive(shown); };
    const bool hasPhone = !user.Phone.value_or("").empty();
    // A validated address can no longer be changed from here, whatever the profile says.
    const bool emailEditable = profiles && Always(p.Email) && !user.IsEmailValidated;

    show(LogOutBtn, true);
    const bool phoneReg = manager->AcceptRegisterType(UniversalSdkType::Phone);
    const bool emailReg = manager->AcceptRegisterType(UniversalSdkType::Email);
    // At most one of the two phone buttons shows. With an editable phone field, an account without
    // a number gets the bind button and one with a number gets the change button; if the field is
    // not editable, both are hidden.
    auto phoneRule = [&] {
        const bool editable = profiles && Always(p.Phone);
        show(BindPhoneBtn, !hasPhone && editable);
        show(ChangePhoneBtn, hasPhone && editable);
    };
    // When email is the sole registration type, both phone buttons go away regardless of the
    // profile. The phone-only branch drops the email button in the same way, and accepting both
    // types applies both rules side by side.
    if (emailReg && !phoneReg) {
        show(ChangeEmailBtn, emailEditable);
        show(ChangePhoneBtn, false);
        show(BindPhoneBtn, false);
    } else if (phoneReg && !emailReg) {
        show(ChangeEmailBtn, false);
        phoneRule();
    } else if (phoneReg && emailReg) {
        show(ChangeEmailBtn, emailEditable);
        phoneRule();
    }
    const bool legacy = manager->Events.GetLegencyAvailable();
    // Binding is offered just while it is still possible and permitted: the login type is
    // accepted, no id from that provider is attached yet, the profile allows it and the legacy
    // check passes. One failed condition hides the button. Apple follows the same pattern, with
    // Sub as the mark of an attached account.
    show(BindGoogleBtn, manager->AcceptLoginType(UniversalSdkType::Google) &&
                            !(user.GooglePlay && user.GooglePlay->OpenId) && profiles && Always(p.Google) && legacy);
    show(BindAppleBtn, manager->AcceptLoginType(UniversalSdkType::Apple) && !(user.Apple && user.Apple->Sub) &&
                           profiles && Always(p.Apple) && legacy);
    // More lenient than the edit buttons, which demand Always: here a kind other than Never is
    // enough. A missing logout entry still hides the button.
    show(LogOutBtn, profiles && p.LogOut && p.LogOut->Editable != EditableKind::Never);

    // With an agent in charge, the channel's permissions replace the results above for email,
    // phone and logout. The Google and Apple buttons keep what was decided before.
    if (SessionAgent(*manager)) {
        show(ChangeEmailBtn, !user.IsEmailValidated && profiles && ChannelAllowed(p.Email));
        const bool phoneAllowed = profiles && ChannelAllowed(p.Phone);
        show(BindPhoneBtn, !hasPhone && phoneAllowed);
        show(ChangePhoneBtn, hasPhone && phoneAllowed);
        show(LogOutBtn, profiles && ChannelAllowed(p.LogOut));
    }
    // Kept last so that neither the profile nor the agent can bring these three back for a guest
    // session.
    if (state.Session.LoginBy == UniversalSdkType::Guest) {
        show(ChangeEmailBtn, false);
        show(ChangePhoneBtn, false);
        show(BindPhoneBtn, false);
    }
}

// Moves the button block to just below the rows, whose height depends on how many are visible. The
// size is read after the frame ends so the layout has taken the row changes into account; scaling
// to zero keeps the unplaced panel out of sight until then.
engine::Routine AccountInformationView::Place() {
    transform().SetLocalScale({0, 0, 0});
    co_await engine::WaitForEndOfFrame{};
    auto rows = TextContent.As<engine::RectTransform>();
    auto buttons = BtnContent.As<engine::RectTransform>();
    if (rows && buttons) {
        // Half the height below the row block's position, plus a gap of 5. With the rows at y 100
        // and a height of 300 this gives 100 - 150 - 5 = -55. The formula takes the position as
        // the vertical centre of the block, so another pivot would shift the buttons.
        const float y = rows->localPosition().y - rows->rect().height / 2 - 5;
        buttons->SetLocalPosition({buttons->localPosition().x, y, 0});
    }
    transform().SetLocalScale({1, 1, 1});
}

void AccountInformationView::SetPhoneVerifyView(engine::Ref<CommonPhoneVerifyView> commonPhoneVerifyView) {
    _commonPhoneVerifyView = std::move(commonPhoneVerifyView);
}

// Works just after SetPhoneVerifyView has supplied a form; before that the action is dropped
// without notice. It is added to the form's handlers and does not replace those already there.
void AccountInformationView::SetHideBindPhoneCallback(std::function<void()> action) {
    if (_commonPhoneVerifyView) _commonPhoneVerifyView->AfterHideView.Add(std::move(action));
}

void AccountInformationView::ClickExitBtn() { HideView({}); }

void AccountInformationView::ClickChangeEmailBtn() {
    HideView({});
    EventSystem::Broadcast(NewUIEventEnum::OpenChangeEmailView, false);
}

// Hands over what the phone row displays, which ShowView left empty for an account without a
// number. Reading it after HideView works because hiding is left to the base class and nothing
// here clears the rows.
void AccountInformationView::ClickChangePasswordBtn() {
    HideView({});
    EventSystem::Broadcast<std::string>(NewUIEventEnum::OpenChangeAccountPasswordView, PhoneNumberInputField->text(),
                                        false);
}

// The panel closes even if no verification form was supplied, in which case nothing opens in its
// place. The number in the guide text comes from the account state, not from the row, because a
// handler may have rewritten the row with markup.
void AccountInformationView::ClickChangePhoneBtn() {
    HideView({});
    if (!_commonPhoneVerifyView) return;
    const auto manager = Views::Manager();
    const std::string phone = manager ? manager->State->User.Phone.value_or("") : "";
    auto& verify = *_commonPhoneVerifyView;
    verify.SetTitleGa(verify.ChangePhoneImageGa);
    verify.SetTitleText(Text("cloudsave/change_phone_number", "修改手机号"))
        .SetGuideText(platform::Format(
            Text("cloudsave/phone_change_account",
                 "手机号更换后，需要用新的手机号登录账号，您现在的手机号是：<color=#ffc952>{0}</color>"),
            phone));
    // The form serves both changing and binding, so title, guide text and result callback are
    // prepared before it is shown. The callback chosen here is what later tells Complete which of
    // the two server calls to make.
    verify.VerifyPhoneResult.Add(this, &AccountInformationView::ChangePhoneResult);
    verify.ShowView({});
}

// Mirrors the phone change, but the guide text names the account's email, since there is no number
// to show yet. A missing email leaves that place in the text empty.
void AccountInformationView::ClickBindPhoneBtn() {
    HideView({});
    if (!_commonPhoneVerifyView) return;
    const auto manager = Views::Manager();
    const std::string email = manager ? manager->State->User.Email.value_or("") : "";
    auto& verify = *_commonPhoneVerifyView;
    verify.SetTitleGa(verify.BindPhoneImageGa);
    verify.SetTitleText(Text("cloudsave/bind_phone", "绑定手机号"))
        .SetGuideText(platform::Format(
            Text("cloudsave/phone_bind_account",
                 "手机号绑定后，可以用手机号登录账号，您现在的账号是：<color=#ffc952>{0}</color>"),
            email));
    verify.VerifyPhoneResult.Add(this, &AccountInformationView::BindPhoneResult);
    verify.ShowView({});
}

void AccountInformationView::ChangePhoneResult(bool ok, const std::string& phone, const std::string& password,
                                               const std::string& code) {
    if (ok) (void)Complete(engine::Ref<AccountInformationView>(this), false, phone, password, code);
}

void AccountInformationView::BindPhoneResult(bool ok, const std::string& phone, const std::string& password,
                                             const std::string& code) {
    if (ok) (void)Complete(engine::Ref<AccountInformationView>(this), true, phone, password, code);
}

// Static, with parameters taken by value: the callbacks pass references that may be gone once the
// coroutine suspends, and the view itself may be destroyed while the server answers. The counted
// reference lets it notice that afterwards.
platform::Task<void> AccountInformationView::Complete(engine::Ref<AccountInformationView> self, bool bind,
                                                      std::string phone, std::string password, std::string code) {
    try {
        auto call = bind ? AccountSdkController::EmailAccountBindPhone(phone, password, code)
                         : AccountSdkController::PhoneChangeAccount(phone, password, code);
        const AccountPair result = co_await call;
        // The reply may arrive on another thread, while the broadcast and the form below belong to
        // the main one.
        co_await platform::OnMainThread();
        engine::Debug::Log(platform::Format(bind ? "BindPhone result ({0}, {1})" : "change phone result ({0}, {1})",
                                            result.first, result.second));
        // On failure the form stays open so the player can try again. If the view has gone, the
        // account is not announced either, even though the server call succeeded.
        if (!result.first || !self) co_return;
        EventSystem::Broadcast<std::string>(NewUIEventEnum::AddUseAccount, phone, false);
        if (self->_commonPhoneVerifyView) self->_commonPhoneVerifyView->HideView({});
    } catch (...) {
        engine::Debug::LogException(std::current_exception());
    }
}

void AccountInformationView::ClickBindAppleBtn() {
    HideView({});
    if (const auto manager = Views::Manager()) manager->Events.ClickBindApple();
}

void AccountInformationView::ClickBindGoogleBtn() {
    HideView({});
    if (const auto manager = Views::Manager()) manager->Events.ClickBindGoogle();
}

void AccountInformationView::ClickLogOutBtn() {
    engine::Debug::Log("ClickLogOutBtn");
    // The dialog can stay open longer than this view, so the confirm action holds a reference it
    // can test instead of a bare this. If the view is gone, just the hiding is skipped and the
    // logout still goes ahead.
    engine::Ref<AccountInformationView> self(this);
    CommonUiUtil::ShowDialogWindow(
        AccountSdkController::ShowLoadingTransformParent, Text("cloudsave/I_mul_tip6", "警告"),
        Text("cloudsave/confirm_logout", "确定退出登录？"),
        CommonUiUtil::LabelledAction{Text("cloudsave/confirm", "确定"),
                                     [self] {
                                         if (self) self->HideView({});
                                         (void)AccountSdkController::LogoutAll();
                                     }},
        CommonUiUtil::LabelledAction{Text("cloudsave/cancel", "取消"), CommonUiUtil::Action{}});
}

}  // namespace Tandelle::Services::Accounts
