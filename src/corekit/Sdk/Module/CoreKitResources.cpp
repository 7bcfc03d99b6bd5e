/*
 * Builds the kit's UI trees in code and registers them by path, so that they can be loaded like
 * packaged resources; LoadingManager, for one, loads the spinner that way and instantiates it.
 * RegisterCoreKitResources hands over one Build function per template and a ready-made atlas. Each
 * Build function first makes its root a rectangle, then adds components and, where the template
 * has any, named children. The helpers for those children all end in Rect, which applies one Place
 * to a node.
 */
#include "corekit/Sdk/Module/CoreKitResources.h"

#include <memory>
#include <string>

#include "corekit/Sdk/Module/Loading/LoadingManager.h"
#include "corekit/Sdk/Module/Order/OrderHistoryPanel.h"
#include "corekit/Sdk/Module/Order/OrderItem.h"
#include "corekit/Sdk/Module/PayWay/PingXXPayWayPanel.h"
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "corekit/Sdk/Module/PopWindow/SDKUIManager.h"
#include "corekit/Sdk/Module/PopWindow/TDPopWindowView.h"
#include "corekit/Utils/ScreenAdapt/ScreenAdaptComponent.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "render/SpriteAtlas.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/CanvasScaler.h"
#include "ui/Image.h"
#include "ui/LayoutGroup.h"
#include "ui/ScrollRect.h"
#include "ui/Text.h"

namespace CoreKit::Module {

namespace {

using engine::RectTransform;
using engine::Ref;
using engine::Vector2;

// With equal anchors, size is the node's real size. With anchors apart, size is added to the span
// between them: {0, -100} between {0, 0} and {1, 1} gives the parent's full width and its height
// less 100. Position moves the pivot away from the anchors.
struct Place {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
};

// Anchors at the parent's corners with nothing added: the node fills its parent and follows its
// size.
constexpr Place kStretch{{0, 0}, {1, 1}, {0, 0}, {0, 0}};

Ref<RectTransform> Rect(RectTransform& rect, const Place& place) {
    rect.SetAnchorMin(place.anchorMin);
    rect.SetAnchorMax(place.anchorMax);
    rect.SetPivot(place.pivot);
    rect.SetSizeDelta(place.size);
    rect.SetAnchoredPosition(place.position);
    return Ref<RectTransform>(&rect);
}

Ref<RectTransform> Node(const std::string& name, engine::Transform& parent, const Place& place) {
    auto rect = RectTransform::Create(name, &parent);
    return Rect(*rect, place);
}

// The root of a template as a rectangle.
Ref<RectTransform> Root(engine::GameObject& root, const Place& place) {
    auto rect = root.AddComponent<RectTransform>();
    return Rect(*rect, place);
}

void Label(engine::Transform& parent, const std::string& text, int fontSize) {
    auto rect = Node("Text", parent, kStretch);
    auto label = rect->gameObject().AddComponent<platform::Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(platform::TextAnchor::MiddleCenter);
}

Ref<RectTransform> TextNode(const std::string& name, engine::Transform& parent, const Place& place, int fontSize) {
    auto rect = Node(name, parent, place);
    auto text = rect->gameObject().AddComponent<platform::Text>();
    text->SetFontSize(fontSize);
    text->SetAlignment(platform::TextAnchor::MiddleLeft);
    return rect;
}

// An empty caption still makes the Text child, which leaves a label to fill in later.
Ref<RectTransform> ButtonNode(const std::string& name, engine::Transform& parent, const Place& place,
                              const std::string& caption) {
    auto rect = Node(name, parent, place);
    auto image = rect->gameObject().AddComponent<platform::Image>();
    auto button = rect->gameObject().AddComponent<platform::Button>();
    button->SetTargetGraphic(image);
    Label(*rect, caption, 28);
    return rect;
}

Ref<RectTransform> Panel(const std::string& name, engine::Transform& parent, const Place& place) {
    auto rect = Node(name, parent, place);
    rect->gameObject().AddComponent<platform::Image>();
    return rect;
}

// Full-screen dimmed backdrop: it also keeps clicks from reaching the game beneath.
void Backdrop(engine::GameObject& root) {
    root.AddComponent<platform::Image>()->SetColor(engine::Color{0, 0, 0, 0.5f});
}

// A top bar with its back button.
void TopBar(engine::Transform& parent) {
    // Hangs from the parent's top edge: full width, 100 high, with the pivot at the top.
    auto bar = Panel("TopBar", parent, {{0, 1}, {1, 1}, {0, 0}, {0, 100}, {0.5f, 1}});
    ButtonNode("BackButton", *bar, {{0, 0.5f}, {0, 0.5f}, {100, 0}, {160, 80}}, "返回");
}

void BuildSDKCanvas(engine::GameObject& root) {
    Root(root, kStretch);
    root.AddComponent<platform::Canvas>();
    auto scaler = root.AddComponent<platform::CanvasScaler>();
    scaler->SetUiScaleMode(platform::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1920, 1080});
    // Weighs the width and height ratios equally, so neither decides the scale alone.
    scaler->SetMatchWidthOrHeight(0.5f);
    root.AddComponent<SDKUIManager>();
}

void BuildPopWindow(engine::GameObject& root) {
    Root(root, kStretch);
    Backdrop(root);
    // TextNode aligns to the left, so the title is centred afterwards. It spans 210 to 270 above
    // the middle, just over the content panel, which ends at 200.
    TextNode("title", root.transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 240}, {600, 60}}, 32)
        ->gameObject().GetComponent<platform::Text>()->SetAlignment(platform::TextAnchor::MiddleCenter);
    auto content = Panel("content", root.transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 400}});
    TextNode("Text", *content, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 50}, {560, 240}}, 26);
    // The buttons are 220 wide with centres at 135 and -135, which leaves a gap of 50 between
    // them. Their tops at -94 stay 24 below the text, which ends at -70.
    ButtonNode("confirmButton", *content, {{0.5f, 0.5f}, {0.5f, 0.5f}, {135, -130}, {220, 72}}, "");
    ButtonNode("cancelButton", *content, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-135, -130}, {220, 72}}, "");
    root.AddComponent<TDPopWindowView>();
}

void BuildSpinner(engine::GameObject& root) {
    Root(root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120}});
    root.AddComponent<platform::Image>();
}

void BuildOrderHistory(engine::GameObject& root) {
    Root(root, kStretch);
    Backdrop(root);
    TopBar(root.transform());
    // Leaves room for the top bar: 100 less high than the parent and moved down by 50, so its top
    // edge lies 100 below the parent's while the bottom edges meet.
    auto table = Node("Table", root.transform(), {{0, 0}, {1, 1}, {0, -50}, {0, -100}});
    auto viewport = Node("Viewport", *table, kStretch);
    // Pinned to the top with its pivot there, so added height extends downwards.
    auto content = Node("Content", *viewport, {{0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1}});
    auto layout = content->gameObject().AddComponent<platform::VerticalLayoutGroup>();
    layout->SetChildControlWidth(true);
    layout->SetChildForceExpandHeight(false);
    auto scroll = table->gameObject().AddComponent<platform::ScrollRect>();
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetHorizontal(false);

    auto row = Panel("OrderItem", *content, {{0, 1}, {1, 1}, {0, 0}, {0, 120}, {0.5f, 1}});
    // Columns are placed by their centres from the row's left edge: 250 with width 460 covers 20
    // to 480, then the date takes 500 to 980, the product 1000 to 1340 and the state 1360 to 1540,
    // with gaps of 20.
    TextNode("OrderIdText", *row, {{0, 0.5f}, {0, 0.5f}, {250, 0}, {460, 100}}, 24);
    TextNode("DateText", *row, {{0, 0.5f}, {0, 0.5f}, {740, 0}, {480, 100}}, 24);
    TextNode("ProductNameText", *row, {{0, 0.5f}, {0, 0.5f}, {1170, 0}, {340, 100}}, 24);
    TextNode("StateText", *row, {{0, 0.5f}, {0, 0.5f}, {1450, 0}, {180, 100}}, 24);
    // Placed from the right edge instead, so it keeps its margin of 20 there whatever the row's
    // width.
    auto operation = Node("Operation", *row, {{1, 0.5f}, {1, 0.5f}, {-130, 0}, {220, 100}});
    // Both buttons fill the same area, so they overlap whenever both are active.
    ButtonNode("CheckButton", *operation, kStretch, "查询");
    ButtonNode("DoneButton", *operation, kStretch, "完成");
    row->gameObject().AddComponent<OrderItem>();
    root.AddComponent<OrderHistoryPanel>();
}

void BuildPayWayPanel(engine::GameObject& root) {
    // Made at the scene root, so it brings its own canvas, over the game's.
    Root(root, kStretch);
    root.AddComponent<platform::Canvas>()->SetSortingOrder(CommonUIUtils::kDefaultSortingOrder);
    Backdrop(root);
    auto node = Panel("ContentNode", root.transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 700}});
    auto adapt = node->gameObject().AddComponent<Util::ScreenAdaptComponent>();
    adapt->scaleOfPortrait = {0.8f, 0.8f, 1};
    TopBar(*node);
    // Same arithmetic as the order table, inside the 800 by 700 panel: the bar takes 100 of the
    // height and the scroll area the other 600.
    auto view = Node("Scroll View", *node, {{0, 0}, {1, 1}, {0, -50}, {0, -100}});
    auto viewport = Node("Viewport", *view, kStretch);
    auto content = Node("Content", *viewport, kStretch);
    auto center = Node("Center", *content, kStretch);
    auto layout = center->gameObject().AddComponent<platform::VerticalLayoutGroup>();
    layout->SetSpacing(20);
    layout->SetChildAlignment(platform::TextAnchor::UpperCenter);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);
    auto scroll = view->gameObject().AddComponent<platform::ScrollRect>();
    scroll->SetViewport(viewport);
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    // The button template stays hidden; the panel shows copies of it.
    auto unit = ButtonNode("UnitBtn", *center, {{0.5f, 1}, {0.5f, 1}, {0, 0}, {600, 100}}, "");
    unit->gameObject().SetActive(false);
    root.AddComponent<PingXXPayWayPanel>();
}

std::shared_ptr<engine::SpriteAtlas> PayWayAtlas() {
    auto atlas = std::make_shared<engine::SpriteAtlas>("PayWayAtlas");
    for (const char* name : {"icon_wx", "icon_ali", "icon_qq"})
        atlas->Add(engine::Sprite::Create(name, engine::Rect{0, 0, 96, 96}));
    return atlas;
}

// Registers as a side effect of initialising this constant. Globals of other source files may not
// be initialised yet, so RegisterCoreKitResources and what it calls must not rely on them.
[[maybe_unused]] const bool kRegistered = (RegisterCoreKitResources(), true);

}  // namespace

void RegisterCoreKitResources() {
    engine::Resources::RegisterTemplate(CommonUIUtils::kSDKCanvasPath, BuildSDKCanvas);
    engine::Resources::RegisterTemplate(CommonUIUtils::kPopWindowPath, BuildPopWindow);
    engine::Resources::RegisterTemplate(LoadingManager::kSpinnerPath, BuildSpinner);
    engine::Resources::RegisterTemplate(OrderHistoryPanel::kResourcePath, BuildOrderHistory);
    engine::Resources::RegisterTemplate(PingXXPayWayPanel::kTemplatePath, BuildPayWayPanel);
    // The builders are passed as functions, but the atlas is built right here, so each
    // registration makes a new one.
    engine::Resources::RegisterAsset(PingXXPayWayPanel::kAtlasPath, PayWayAtlas());
}

}  // namespace CoreKit::Module
