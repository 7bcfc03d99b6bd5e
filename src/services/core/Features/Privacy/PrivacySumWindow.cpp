/*
 * Splits the document's agreements into authorised and other ones and shows them in one scroll
 * list. Start calls InitWithData, which takes the list and then runs HandleData, HandleNeedAuth
 * and HandleNoAuth in that order, since the last two read what the first sorted. The template's
 * single item carries the joined line of authorised names and also serves as the pattern that is
 * cloned for each remaining agreement.
 */
#include "services/core/Features/Privacy/PrivacySumWindow.h"

#include "engine/Debug.h"
#include "engine/Object.h"
#include "services/core/Features/Privacy/PrivacyJson.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Features/Privacy/PrivacyWindowSupport.h"
#include "text/Utf16.h"

namespace Tandelle::Privacy {
namespace {

constexpr std::string_view kItemPath = "bg/Scroll View/Viewport/Content/item";

}  // namespace

engine::Ref<PrivacySumWindow> PrivacySumWindow::Instance() {
    return detail::WindowInstance<PrivacySumWindow>::Get(PREFAB_PATH, "path:Prefabs/PrivacySumWindow没有找到隐私弹窗的预制体");
}

void PrivacySumWindow::Awake() {
    titleText = detail::Part<platform::Text>(*this, "bg/title");
    bg = detail::Part<platform::Image>(*this, "bg");
    unitBtn = detail::Part<platform::Button>(*this, kItemPath);
    unitBg = detail::Part<platform::Image>(*this, std::string(kItemPath) + "/Image");
    unitText = detail::Part<platform::Text>(*this, std::string(kItemPath) + "/Text");
    closeBtn = detail::Part<platform::Button>(*this, "bg/close");
    closeBtnImage = detail::Part<platform::Image>(*this, "bg/close/Image");
    m_Canvas = GetComponent<platform::Canvas>();
    const engine::Ref<PrivacySumWindow> self(this);
    if (closeBtn)
        closeBtn->onClick.AddListener([self] {
            if (!self) return;
            // Runs while the window still exists; the destruction follows.
            if (self->closeCallback) self->closeCallback();
            engine::Object::Destroy(&self->gameObject());
        });
}

void PrivacySumWindow::OnDestroy() {
    detail::WindowInstance<PrivacySumWindow>::Forget(this);
}

void PrivacySumWindow::Show(engine::Transform* parent, int sortingOrder, std::function<void()> cb) {
    closeCallback = std::move(cb);
    detail::ShowWindow(*this, m_Canvas, parent, sortingOrder);
}

// Call once per window: HandleNeedAuth adds a click listener and HandleNoAuth adds items each
// time, and neither removes earlier ones.
void PrivacySumWindow::InitWithData() {
    auto agreements = detail::DocumentAgreements();
    if (!agreements) {
        // Fetched again only to show in the log what arrived; "null" stands for no document at
        // all.
        const auto document = PrivacyViewManager::Instance()->GetAssetJObject();
        engine::Debug::LogError("下发的隐私json中，不存在字段agreements的值" +
                                platform::QuotedInput(document ? document->dump(-1, ' ', false, Json::error_handler_t::replace)
                                                               : std::string("null")));
        return;
    }
    agreements_ = std::move(*agreements);
    HandleData();
    HandleNeedAuth();
    HandleNoAuth();
}

void PrivacySumWindow::HandleData() {
    // Cleared first, so sorting again does not double the entries; both lists keep the document's
    // order.
    authorized_.clear();
    notAuthorized_.clear();
    for (const auto& a : agreements_) (a.isAuthorized ? authorized_ : notAuthorized_).push_back(a);
}

void PrivacySumWindow::HandleNeedAuth() {
    std::vector<std::string> names;
    for (const auto& a : authorized_) names.push_back(a.name);
    if (unitText) unitText->SetText(JoinAuthorisedNames(names));
    // The manager ignores both arguments and opens the window of the Java layer.
    if (unitBtn)
        unitBtn->onClick.AddListener([] { PrivacyViewManager::Instance()->ShowPopWindow(0, nullptr); });
}

void PrivacySumWindow::HandleNoAuth() {
    if (!unitBtn) return;
    const engine::Ref<PrivacySumWindow> self(this);
    for (const auto& agreement : notAuthorized_) {
        // Cloned under the original's parent, so the copies join the same list.
        auto item = engine::Object::Instantiate(engine::Ref<engine::GameObject>(&unitBtn->gameObject()),
                                                unitBtn->transform().parent());
        // Set explicitly, so the copy does not depend on the template's own active state and
        // scale.
        item->SetActive(true);
        item->transform().SetLocalScale(engine::Vector3::one());
        // The same child that unitText names, looked up inside the copy.
        if (engine::Transform* label = item->transform().Find("Text"))
            if (auto text = label->gameObject().GetComponent<platform::Text>()) text->SetText(agreement.name);
        // The listener holds its own copy of the agreement, so it does not depend on the list
        // staying unchanged.
        if (auto button = item->GetComponent<platform::Button>())
            button->onClick.AddListener([self, agreement] {
                if (self) self->OnItemClick(agreement);
            });
    }
}

void PrivacySumWindow::OnItemClick(const AgreementLink& config) {
    if (detail::OpenAgreementPage(Privacy::ProcessLink(config.url), true)) engine::Debug::Log("android url" + config.url);
}

platform::Task<std::optional<std::string>> PrivacySumWindow::GetHTMLString(std::string url) {
    return detail::FetchPageText(std::move(url));
}

// Qualified, or the member would call itself.
std::string PrivacySumWindow::ProcessLink(std::string_view linkStr) { return Privacy::ProcessLink(linkStr); }

}  // namespace Tandelle::Privacy
