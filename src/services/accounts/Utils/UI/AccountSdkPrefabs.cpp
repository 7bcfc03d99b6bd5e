/*
 * Builds the accounts canvas, loading window, dialog and toast as object trees. Each builder
 * receives a root object and adds components and named children to it. RegisterKit hands the
 * builder functions to the engine's resources, mostly under path constants owned by the classes
 * that go with the templates.
 */
#include "services/accounts/Utils/UI/AccountSdkPrefabs.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "services/accounts/Utils/UI/AccountServiceAutoDestroy.h"
#include "services/accounts/Utils/UI/PrefabParts.h"
#include "services/accounts/Utils/UI/UITempMsg.h"
#include "services/accounts/Utils/UI/UIWindowDialog.h"
#include "services/accounts/Utils/UI/UiUtil.h"
#include "ui/Canvas.h"
#include "ui/CanvasScaler.h"

namespace Tandelle::Services::Accounts::Utils::UI {

using namespace PrefabParts;

namespace {

void BuildAccountsCanvas(engine::GameObject& root) {
    StretchRoot(root);
    root.AddComponent<platform::Canvas>();
    auto scaler = root.AddComponent<platform::CanvasScaler>();
    scaler->SetUiScaleMode(platform::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1920, 1080});
    // Weighs width and height equally when the screen's aspect ratio differs from the 16:9
    // reference.
    scaler->SetMatchWidthOrHeight(0.5f);
}

void BuildLoading(engine::GameObject& root) {
    StretchRoot(root);
    root.AddComponent<platform::Image>();  // blocks clicks on what lies below
    Picture(root.transform(), "Spinner", {}, {120, 120}).SetRaycastTarget(false);
    // With the component's default d_time of 1, an instance destroys itself one second after it
    // starts, unless the time is changed before then or CancelDestroy is called.
    root.AddComponent<AccountServiceAutoDestroy>();
}

void BuildDialog(engine::GameObject& root) {
    StretchRoot(root);
    root.AddComponent<platform::Image>();
    auto& content = Picture(root.transform(), "DialogContent", {}, {800, 500});
    auto& title = Label(content.transform(), "Title", {}, {0, 200}, {600, 60});
    Picture(title.transform(), "Image", {}, {600, 60}).SetRaycastTarget(false);
    Label(content.transform(), "Content", {}, {0, 30}, {700, 260});
    auto& buttons = Node(content.transform(), "Btns", {0, -180}, {700, 80});
    LabelledButton(buttons, "AgreeBtn", {}, {180, 0});
    LabelledButton(buttons, "DisAgreeBtn", {}, {-180, 0});
    // Added last, when every child it could look up already exists.
    root.AddComponent<UIWindowDialog>();
}

void BuildToast(engine::GameObject& root) {
    auto rect = root.AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0.5f, 1});
    rect->SetAnchorMax({0.5f, 1});
    rect->SetPivot({0.5f, 1});
    rect->SetSizeDelta({900, 90});
    // With the pivot on the top edge and a height of 90, the toast spans 30 to 120 units above its
    // parent's top edge.
    rect->SetAnchoredPosition({0, 120});  // above the top edge until it slides in
    root.AddComponent<platform::Image>()->SetRaycastTarget(false);
    auto& text = Label(*rect, "Text", {}, {}, {860, 80});
    // UITempMsg gets its label as a direct reference, so the label has to be built first.
    root.AddComponent<UITempMsg>()->text = engine::Ref<platform::Text>(&text);
}

}  // namespace

void AccountSdkPrefabs::RegisterKit() {
    engine::Resources::RegisterTemplate(std::string(accountsCanvasPath), BuildAccountsCanvas);
    engine::Resources::RegisterTemplate(std::string(UiUtil::uiLoadingPath), BuildLoading);
    engine::Resources::RegisterTemplate(std::string(UIWindowDialog::windowDialogPath), BuildDialog);
    engine::Resources::RegisterTemplate(std::string(UITempMsg::tempMsgPath), BuildToast);
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
