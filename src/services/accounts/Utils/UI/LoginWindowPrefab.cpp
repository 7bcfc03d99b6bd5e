/*
 * Builds the login window in code as a tree of named nodes and registers the builder as a resource
 * template. BuildLoginWindow stretches the root and adds one full-size panel per view, then two
 * corner buttons; each view function places its parts with the PrefabParts helpers. Positions are
 * offsets within the parent, so moving a content node moves its whole block. Parts are found again
 * by name, as with "Title" and "DisableImage" here, so renaming a node means changing its lookups
 * too. Creation order matters as well, since later siblings lie on top of earlier ones.
 */
#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"
#include "services/accounts/Utils/UI/LongTouch.h"
#include "services/accounts/Utils/UI/PrefabParts.h"
#include "ui/CanvasGroup.h"
#include "ui/LayoutGroup.h"
#include "ui/ScrollRect.h"

namespace Tandelle::Services::Accounts::Utils::UI {

using namespace PrefabParts;

namespace {

// Anchors at opposite corners with a size of {0, 0} make the panel exactly as large as its parent,
// whatever the screen size. A non-zero size would be added to the parent's instead of replacing
// it.
engine::RectTransform& Panel(engine::Transform& parent, std::string name) {
    auto& rect = Node(parent, std::move(name), {}, {0, 0});
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    return rect;
}

// The node is always called "Title", which lets a view fetch it with Find to hang icons on it. The
// default height suits a full-screen view; the account information view passes 0 because its title
// sits inside a row of its own.
void Title(engine::Transform& view, float y = 440) {
    auto& title = Node(view, "Title", {0, y}, {1000, 100});
    Label(title, "Text", {}, {}, {600, 80});
    LabelledButton(title, "ExitBtn", {}, {450, 0}, {80, 80});
}

// A field with the "passwords differ" mark inside it.
platform::InputField& FieldWithDiffMark(engine::Transform& parent, std::string name, engine::Vector2 position) {
    auto& field = Field(parent, std::move(name), position);
    // The mark is a child of the field, so it moves with it. With a field 400 wide the right edge
    // is at 200 and the mark spans 210 to 250, just beyond it. It takes no raycasts, so it never
    // catches a press.
    Picture(field.transform(), "DiffImage", {230, 0}, {40, 40}).SetRaycastTarget(false);
    return field;
}

// Beside a field 400 wide at x - 40, the used-account list opens under both.
constexpr float kListWidth = 680;

// A send-code button with its "DisableImage" shown while resending is locked.
void SendCodeButton(engine::Transform& parent, std::string name, engine::Vector2 position) {
    auto& send = LabelledButton(parent, std::move(name), {}, position, {260, 60});
    // The button and its overlay each get a sprite object of their own, so neither sprite is null
    // and the two can be told apart by pointer.
    send.image()->SetSprite(std::make_shared<engine::Sprite>());
    Picture(send.transform(), "DisableImage", {}, {260, 60}).SetSprite(std::make_shared<engine::Sprite>());
    // The button starts out usable, so the overlay is hidden until something shows it.
    send.transform().Find("DisableImage")->gameObject().SetActive(false);
}

void BuildAccountLoginView(engine::Transform& window) {
    auto& view = Panel(window, "AccountLoginView");
    Title(view);
    auto& content = Node(view, "AccountLoginContent", {}, {1000, 800});
    auto& password = Node(content, "PasswordContent", {0, 130}, {900, 80});
    // Masked hands back the field it was given, so it can wrap the creating call directly.
    Masked(Field(password, "PasswordInputField", {-40, 0}));
    SeeButtons(password, "PasswordSeeBtn", "PasswordNotSeeBtn", {400, 0});
    LabelledButton(content, "LoginBtn", {}, {0, 0}, {400, 80});
    auto& sundry = Node(content, "SundryContent", {0, -120}, {900, 80});
    LabelledButton(sundry, "GotoPhoneRegisteViewBtn", {}, {-250, 0}, {300, 60});
    LabelledButton(sundry, "GotoChangePasswordViewBtn", {}, {250, 0}, {300, 60});
    PrivacyToggle(content, "PrivacyTog", {-300, -250});
    // Last, so that the open list lies above the rows below it.
    auto& account = Node(content, "AccountContent", {0, 250}, {900, 80});
    auto& accountField = Field(account, "AccountInputField", {-40, 0});
    Picture(accountField.transform(), "PhoneOnlyImage", {-230, 0}, {40, 40}).SetRaycastTarget(false);
    Picture(accountField.transform(), "Image", {-230, 0}, {40, 40}).SetRaycastTarget(false);
    // The button's right edge is at 400 + 40 = 440, and a list 680 wide ending there starts at
    // -240. That is also the left edge of the field: -40 less half of 400.
    AccountList(account, "AccountDropdown", {400, 0}, {80, 80}, kListWidth);
}

void BuildEmailLoginRegisteView(engine::Transform& window) {
    auto& view = Panel(window, "EmailLoginRegisteView");
    Title(view);
    // Needs the Title call above: Find looks the node up by name and its result is dereferenced
    // without a test.
    Picture(*view.Find("Title"), "vn_cp_icon", {-450, 0}, {80, 80});
    auto& content = Node(view, "EmailLoginRegisteContent", {}, {1000, 800});
    // An empty placeholder, inactive from the start. LoginView and RegisteView below fill the same
    // area and are both left active here.
    Node(content, "FirstInfoView", {}, {1000, 800}).gameObject().SetActive(false);

    auto& login = Node(content, "LoginView", {}, {1000, 800});
    Field(login, "LoginEmailInputField", {-40, 250});
    Masked(Field(login, "LoginPasswordInputField", {-40, 130}));
    SeeButtons(login, "See", "NotSee", {400, 130});
    LabelledButton(login, "LoginBtn", {}, {0, 0}, {400, 80});
    LabelledButton(login, "GotoChangePasswordBtn", {}, {250, -120}, {300, 60});
    LabelledButton(login, "RegisteViewBtn", {}, {-250, -120}, {300, 60});
    PrivacyToggle(login, "PrivacyTog", {-300, -250});
    AccountList(login, "AccountDropdown", {400, 250}, {80, 80}, kListWidth);  // last: its list lies on top

    auto& registe = Node(content, "RegisteView", {}, {1000, 800});
    auto& email = Node(registe, "RegisteEmailContent", {0, 250}, {900, 80});
    Field(email, "RegisteEmailInputField", {-40, 0});
    Label(email, "Explain", {}, {0, 70}, {800, 60});
    auto& info = Picture(email, "infoBtn", {400, 0}, {60, 60});
    // The component's own default is 0, with which a hold would be reported on about the first
    // frame after the press. Half a second keeps a short tap from counting as a hold.
    info.gameObject().AddComponent<LongTouch>()->SetLongTouchTime(0.5f);
    auto& password = Node(registe, "RegistePasswordContent", {0, 130}, {900, 80});
    Masked(FieldWithDiffMark(password, "RegistePasswordInputField", {-40, 0}));
    SeeButtons(password, "See", "NotSee", {400, 0});
    // Sits directly in the register view and not in the password row, so its y counts from the
    // view's centre: 10 is 120 below the password row at 130, the same step as from the email row
    // at 250.
    Masked(FieldWithDiffMark(registe, "RegisteConfirmPasswordInputField", {-40, 10}));
    LabelledButton(registe, "RegisteBtn", {}, {0, -120}, {400, 80});
    PrivacyToggle(registe, "PrivacyTog", {-300, -250});
}

void BuildPhoneRegisteView(engine::Transform& window) {
    auto& view = Panel(window, "PhoneRegisteView");
    Title(view);
    auto& steps = Node(view, "TwoStepRegiste", {}, {1000, 800});
    auto& step1 = Node(steps, "Step1", {}, {1000, 800});
    Label(step1, "StepText", {}, {0, 330}, {900, 60});
    Field(step1, "PhoneNumberInputField", {0, 220});
    // The code field is narrower than the others to leave room for the send button: it spans -270
    // to 30 and the button, 260 wide at 200, spans 70 to 330.
    Field(step1, "SmsInputField", {-120, 100}, {300, 60});
    SendCodeButton(step1, "SendSmsBtn", {200, 100});
    LabelledButton(step1, "ConfirmSmsBtn", {}, {0, -40}, {400, 80});
    PrivacyToggle(step1, "PrivacyTog", {-300, -250});

    // Step2 covers the same area as Step1 and is created after it, so it lies on top wherever both
    // are active.
    auto& step2 = Node(steps, "Step2", {}, {1000, 800});
    Label(step2, "StepText", {}, {0, 330}, {900, 60});
    Label(step2, "GuideText", {}, {0, 280}, {900, 40});
    Masked(FieldWithDiffMark(step2, "PasswordInputField", {0, 200}));
    Masked(FieldWithDiffMark(step2, "ConfirmPasswordInputField", {0, 100}));
    SeeButtons(step2, "See", "NotSee", {400, 200});
    LabelledButton(step2, "SetPasswordBtn", {}, {0, -40}, {400, 80});
}

void BuildAccountChangePasswordView(engine::Transform& window) {
    auto& view = Panel(window, "AccountChangePasswordView");
    Title(view);
    Picture(*view.Find("Title"), "vn_cp_icon", {-450, 0}, {80, 80});
    auto& content = Node(view, "Content", {}, {1000, 800});
    Field(content, "AccountInputField", {0, 250});
    auto& sms = Node(content, "SendSmsContent", {0, 150}, {900, 80});
    Field(sms, "SmsInputField", {-120, 0}, {300, 60});
    SendCodeButton(sms, "SendSmsBtn", {200, 0});
    auto& password = Node(content, "PasswordContent", {0, 50}, {900, 80});
    Masked(FieldWithDiffMark(password, "PasswordInputField", {-40, 0}));
    SeeButtons(password, "See", "NotSee", {400, 0});
    // As in the register view, the repeated password is a child of the content node, while the
    // first one sits in a row together with its see buttons.
    Masked(FieldWithDiffMark(content, "ConfirmPasswordInputField", {-40, -50}));
    LabelledButton(content, "ConfirmChangePasswordBtn", {}, {0, -180}, {400, 80});
}

void BuildChangeEmailView(engine::Transform& window) {
    auto& view = Panel(window, "ChangeEmailView");
    Title(view);
    auto& outer = Node(view, "EmailLoginRegisteContent", {}, {1000, 800});
    auto& content = Node(outer, "Content", {}, {1000, 800});
    Field(content, "EmailInputField", {0, 250});
    FieldWithDiffMark(content, "NewEmailInputField", {0, 150});
    auto& code = Node(content, "VerificationCodeContent", {0, 50}, {900, 80});
    Field(code, "VerificationCodeInputField", {-120, 0}, {300, 60});
    SendCodeButton(code, "SendVerificationCodeBtn", {200, 0});
    Masked(Field(content, "PasswordInputField", {0, -50}));
    LabelledButton(content, "ChangeEmailBtn", {}, {0, -180}, {400, 80});
}

void BuildCommonPhoneVerifyView(engine::Transform& window) {
    auto& view = Panel(window, "CommonPhoneVerifyView");
    Title(view);
    auto& title = *view.Find("Title");
    // The three icons are stacked on one spot and all left active, so with none switched off the
    // last one lies on top.
    for (const char* image : {"ChangePhoneImage", "BindPhoneImage", "SercurityVerifyImage"})
        Picture(title, image, {-450, 0}, {80, 80});
    auto& content = Node(view, "Content", {}, {1000, 800});
    Label(content, "GuideText", {}, {0, 330}, {900, 60});
    auto& interval = Node(content, "IntervalTextContent", {0, 280}, {900, 40});
    Label(interval, "IntervalText", {}, {}, {900, 40});
    Field(content, "PhoneNumberInputField", {0, 220});
    auto& sms = Node(content, "SmsContent", {0, 100}, {900, 80});
    Field(sms, "SmsInputField", {-120, 0}, {300, 60});
    SendCodeButton(sms, "SendSmsBtn", {200, 0});
    Masked(Field(content, "PasswordInputField", {0, -20}));
    LabelledButton(content, "VerifySmsCodeBtn", {}, {0, -160}, {400, 80});
}

void BuildCloudSaveInfoView(engine::Transform& window) {
    auto& view = Panel(window, "CloudSaveInfoView");
    Title(view);
    auto& content = Node(view, "Content", {}, {1000, 800});
    auto& buttons = Node(content, "Btns", {0, -330}, {900, 100});
    LabelledButton(buttons, "CloudSaveInfoBtn", {}, {}, {400, 80});
    auto& scroll = Node(content, "Scroll View", {}, {900, 600});
    auto& viewport = Node(scroll, "Viewport", {}, {900, 600});
    // The text block is twice as high as the 600 viewport, which leaves 600 to scroll. The label
    // is 880 wide in a block of 900, a margin of 10 on each side.
    auto& text = Node(viewport, "Content", {}, {900, 1200});
    Label(text, "Text", {}, {}, {880, 1200});
    scroll.gameObject().AddComponent<platform::ScrollRect>()->SetContent(engine::Ref<engine::RectTransform>(&text));
}

// A read-only row: its field with an "InfoBtn" whose "Image/Image" hides while the explanation shows.
void InfoRow(engine::Transform& parent, const std::string& row, const std::string& fieldName, float y) {
    auto& content = Node(parent, row, {0, y}, {900, 60});
    auto& field = Field(content, fieldName);
    // The rows only display values; read-only keeps the field component but refuses typing.
    field.SetReadOnly(true);
    auto& info = Picture(field.transform(), "InfoBtn", {420, 0}, {50, 50});
    info.gameObject().AddComponent<LongTouch>()->SetLongTouchTime(0.5f);
    // The two pictures are nested, giving the path "Image/Image" below the button. Only the inner
    // one has its raycasts turned off.
    Picture(Picture(info.transform(), "Image", {}, {50, 50}).transform(), "Image", {}, {40, 40}).SetRaycastTarget(false);
}

// The title and seven rows of 60 fill the row block; the view hangs the button block 5 below it.
void BuildAccountInformationView(engine::Transform& window) {
    auto& view = Panel(window, "AccountInformationView");
    // Centred at 260 and 540 high, the block spans 530 down to -10 in the view. The button block's
    // position is worked out from that lower edge, so a change here has to be carried over there.
    auto& rows = Node(view, "EmailLoginRegisteContent", {0, 260}, {1000, 540});
    auto& explain = Node(rows, "ExplainContent", {0, 220}, {1000, 100});
    Title(explain, 0);
    Label(explain, "Explain", {}, {0, -60}, {900, 60});
    float y = 140;
    // Each name is the stem of both the row and its field: "Email" gives "EmailContent" holding
    // "EmailInputField". The loop variable is a std::string so that the suffixes can be added with
    // +.
    for (const std::string name : {"Email", "PhoneNumber", "ChannelName_ChannelUid", "PlayerId", "DeviceId",
                                   "LocalCloudSaveTag"}) {
        InfoRow(rows, name + "Content", name + "InputField", y);
        y -= 60;
    }
    // Kept out of the loop because its field name does not follow the pattern. After six steps of
    // 60 from 140, y is -220, so this seventh row ends at -250, 20 above the block's lower edge at
    // -270; another row would not fit.
    InfoRow(rows, "ChannelUIDContent", "ChannelUIDContentInputField", y);
    // At most six buttons show at once (a phone is either changed or bound): 6 x 50 + 5 x 8 fit
    // between the row block and the screen's bottom edge.
    auto& buttons = Node(view, "BtnContent", {0, -15}, {1000, 7 * 50 + 6 * 8});
    // With the pivot on the top edge, the y of -15 is where the block begins and not its centre: 5
    // below the row block's edge at -10.
    buttons.SetPivot({0.5f, 1});
    auto layout = buttons.gameObject().AddComponent<platform::VerticalLayoutGroup>();
    layout->SetChildAlignment(platform::TextAnchor::UpperCenter);
    layout->SetSpacing(8);
    // Without these two settings the layout would share the block's spare room among the buttons,
    // spreading them further apart than the spacing of 8 when some are hidden.
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);
    // No positions are given because the layout group places the buttons, from top to bottom in
    // this order.
    for (const char* name : {"ChangeEmailBtn", "ChangePasswordBtn", "ChangePhoneBtn", "BindPhoneBtn", "BindAppleBtn",
                             "BindGoogleBtn", "LogOutBtn"})
        LabelledButton(buttons, name, {}, {}, {280, 50});
}

// The two buttons at the bottom right of the screen.
void BuildRightBottomButtons(engine::Transform& window) {
    // The f suffixes make both pairs the same type, which the braced list requires, and give the y
    // that the position takes.
    for (const auto& [name, y] : {std::pair{"CloudSaveInfoBtn", 200.0f}, std::pair{"AccountInformationBtn", 80.0f}}) {
        auto& button = LabelledButton(window, name, {}, {}, {100, 100});
        auto& rect = static_cast<engine::RectTransform&>(button.transform());
        // Both anchors on the lower right corner keep the buttons there at any window size. An x
        // of -80 puts a button 100 wide between 130 and 30 from the right edge; heights 200 and 80
        // leave a gap of 20 between the two.
        rect.SetAnchorMin({1, 0});
        rect.SetAnchorMax({1, 0});
        rect.SetAnchoredPosition({-80, y});
    }
}

// The views are all left active and cover one another; choosing which to show is not done here.
// The corner buttons are added last so that they lie above every view.
void BuildLoginWindow(engine::GameObject& root) {
    StretchRoot(root);
    root.AddComponent<platform::CanvasGroup>();
    BuildAccountLoginView(root.transform());
    BuildEmailLoginRegisteView(root.transform());
    BuildPhoneRegisteView(root.transform());
    BuildAccountChangePasswordView(root.transform());
    BuildChangeEmailView(root.transform());
    BuildCommonPhoneVerifyView(root.transform());
    BuildCloudSaveInfoView(root.transform());
    BuildAccountInformationView(root.transform());
    BuildRightBottomButtons(root.transform());
}

}  // namespace

// Hands over the builder function and not a finished window, so registering creates no nodes.
void AccountSdkPrefabs::RegisterLoginWindow() {
    engine::Resources::RegisterTemplate(std::string(loginWindowPath), BuildLoginWindow);
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
