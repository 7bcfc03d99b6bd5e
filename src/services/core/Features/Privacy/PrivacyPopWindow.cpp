/*
 * Fills the consent dialog from the privacy document and passes the player's choice on. Awake
 * finds the child parts and connects the buttons, then Start loads the texts through
 * PrivacyViewManager, so the parts are set before anything is written to them. Agree and refuse go
 * to the manager, which stores the choice and completes the set-up task; cancel and reset run the
 * callback given to Show. Clicks on agreement links arrive through a subscription that OnDisable
 * ends and OnEnable renews.
 */
#include "services/core/Features/Privacy/PrivacyPopWindow.h"

#include "corekit/Sdk/Agent/AgentHub.h"
#include "corekit/Sdk/Config/SdkConfigManager.h"
#include "corekit/Sdk/Module/PopWindow/CommonUIUtils.h"
#include "engine/Debug.h"
#include "engine/Object.h"
#include "services/core/Features/Privacy/PrivacyJson.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "services/core/Features/Privacy/PrivacyViewManager.h"
#include "services/core/Features/Privacy/PrivacyWindowSupport.h"

namespace Tandelle::Privacy {
namespace {

void SetLabel(const engine::Ref<platform::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

void SetShown(const engine::Ref<platform::Button>& button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

// A missing configuration or an exception counts as off, so a link click does not fail for that
// reason.
bool UsePdns() {
    try {
        const auto config = CoreKit::Config::SdkConfigManager::gameConfig();
        return config && config->Distro.BuildConfig.usePDns;
    } catch (...) {
        return false;
    }
}

}  // namespace

engine::Ref<PrivacyPopWindow> PrivacyPopWindow::Instance() {
    return detail::WindowInstance<PrivacyPopWindow>::Get(PREFAB_PATH, "path:Prefabs/PrivacyPopWindow没有找到隐私弹窗的预制体");
}

void PrivacyPopWindow::Awake() {
    // The paths must match the child names in the template; texts and buttons that are null are
    // skipped later.
    m_titleText = detail::Part<platform::Text>(*this, "title");
    m_buttonAgree = detail::Part<platform::Button>(*this, "content/agreeButton");
    m_buttonAgreeText = detail::Part<platform::Text>(*this, "content/agreeButton/Text");
    m_buttonRefuse = detail::Part<platform::Button>(*this, "content/refuseButton");
    m_buttonRefuseText = detail::Part<platform::Text>(*this, "content/refuseButton/Text");
    m_buttonCancel = detail::Part<platform::Button>(*this, "content/cancelButton");
    m_buttonCancelText = detail::Part<platform::Text>(*this, "content/cancelButton/Text");
    m_buttonReset = detail::Part<platform::Button>(*this, "content/resetButton");
    m_buttonResetText = detail::Part<platform::Text>(*this, "content/resetButton/Text");
    m_contenText = detail::Part<TandelleHyperlinkText>(*this, "content/Scroll View/Viewport/Content");
    m_Canvas = GetComponent<platform::Canvas>();

    const engine::Ref<PrivacyPopWindow> self(this);
    // The listener tests its Ref at each click and does nothing once that is empty.
    const auto bind = [&self](const engine::Ref<platform::Button>& button, void (PrivacyPopWindow::*handler)()) {
        if (button)
            button->onClick.AddListener([self, handler] {
                if (self) (self.get()->*handler)();
            });
    };
    bind(m_buttonAgree, &PrivacyPopWindow::OnAgreeBtnClick);
    bind(m_buttonRefuse, &PrivacyPopWindow::OnRefuseBtnClick);
    bind(m_buttonCancel, &PrivacyPopWindow::OnCancelClick);
    bind(m_buttonReset, &PrivacyPopWindow::OnResetClick);
    Subscribe();
}

void PrivacyPopWindow::Subscribe() {
    // Awake and OnEnable both come here; dropping the earlier listener keeps one registration, so
    // a click is handled once.
    Unsubscribe();
    if (!m_contenText) return;
    const engine::Ref<PrivacyPopWindow> self(this);
    hrefToken_ = m_contenText->onHrefClick().AddListener([self](const TandelleHyperlinkText::HyperlinkInfo& info) {
        if (self) self->OnHyperlinkTextInfo(info);
    });
}

void PrivacyPopWindow::Unsubscribe() {
    if (hrefToken_ && m_contenText) m_contenText->onHrefClick().RemoveListener(hrefToken_);
    // Zero means no subscription, which makes a second call do nothing.
    hrefToken_ = 0;
}

void PrivacyPopWindow::OnEnable() { Subscribe(); }
void PrivacyPopWindow::OnDisable() { Unsubscribe(); }

void PrivacyPopWindow::OnDestroy() {
    detail::WindowInstance<PrivacyPopWindow>::Forget(this);
}

void PrivacyPopWindow::Show(engine::Transform* parent, int sortingOrder, std::function<void()> cb) {
    detail::ShowWindow(*this, m_Canvas, parent, sortingOrder);
    // Replaces a callback from an earlier Show without running it.
    closeCb = std::move(cb);
}

void PrivacyPopWindow::SetHyperLinkColor(engine::Color color) {
    if (m_contenText) m_contenText->SetHyperLinkColorHtml(color);
}

std::string PrivacyPopWindow::ModalText(std::string_view name) const {
    return modalConfigJObject ? MemberText(*modalConfigJObject, name) : std::string();
}

void PrivacyPopWindow::InitViewWithData() {
    assetJObject = PrivacyViewManager::Instance()->GetAssetJObject();
    // Without a document or a dialog configuration the texts and buttons stay as the template has
    // them.
    if (!assetJObject) return;
    auto modal = ModalConfig(*assetJObject);
    if (!modal) return;
    // Must be set before the labels, because ModalText reads it and gives "" while it is null.
    modalConfigJObject = std::make_shared<const Json>(std::move(*modal));

    SetLabel(m_titleText, ModalText("title"));
    if (m_contenText) m_contenText->SetText(ParseTextToHyperLinkText(ModalText("text")));
    SetLabel(m_buttonAgreeText, ModalText("agreeButton"));
    // The document's "exitButton" labels refuse here, and its "disagreeButton" labels reset.
    SetLabel(m_buttonRefuseText, ModalText("exitButton"));
    SetLabel(m_buttonCancelText, ModalText("cancelButton"));
    SetLabel(m_buttonResetText, ModalText("disagreeButton"));

    // Read once: a grant state written later does not change which buttons show until this runs
    // again.
    const bool granted = PrivacyViewManager::GetLocalGrantState();
    SetShown(m_buttonAgree, !granted);
    SetShown(m_buttonRefuse, !granted);
    SetShown(m_buttonCancel, granted);
    SetShown(m_buttonReset, granted);
}

std::string PrivacyPopWindow::ParseTextToHyperLinkText(std::string_view src) const {
    const auto agreements = detail::DocumentAgreements();
    return agreements ? MakeAgreementLinks(src, *agreements) : std::string(src);
}

std::string PrivacyPopWindow::ParseTextToHyperLinkTextOld(std::string_view src) const {
    const auto agreements = detail::DocumentAgreements();
    if (!agreements) return std::string(src);
    // Serves only the log message about titles not found in the list.
    std::string json;
    if (assetJObject)
        if (const auto it = assetJObject->find("agreements"); it != assetJObject->end())
            json = it->dump(-1, ' ', false, Json::error_handler_t::replace);
    return MakeBookTitleLinks(src, *agreements, json);
}

// The qualifier picks the free function; without it the member would call itself.
std::string PrivacyPopWindow::ProcessLink(std::string_view linkStr) { return Privacy::ProcessLink(linkStr); }

void PrivacyPopWindow::OnHyperlinkTextInfo(const TandelleHyperlinkText::HyperlinkInfo& hyperlinkInfo) {
    const std::string url = Privacy::ProcessLink(hyperlinkInfo.linkUrl);
    if (detail::OpenAgreementPage(url, UsePdns())) engine::Debug::Log("android url" + url);
}

platform::Task<std::optional<std::string>> PrivacyPopWindow::GetHTMLString(std::string url) {
    return detail::FetchPageText(std::move(url));
}

void PrivacyPopWindow::OnAgreeBtnClick() {
    // The manager comes first: it writes the state and completes the task before the window goes.
    PrivacyViewManager::Instance()->OnAgreeBtnClick();
    engine::Object::Destroy(&gameObject());
}

void PrivacyPopWindow::OnRefuseBtnClick() {
    PrivacyViewManager::Instance()->OnRefuseBtnClick();
    engine::Object::Destroy(&gameObject());
}

void PrivacyPopWindow::OnCancelClick() {
    if (closeCb) closeCb();
    // Hides the window instead of destroying it, and leaves the grant state alone.
    gameObject().SetActive(false);
}

void PrivacyPopWindow::OnResetClick() {
    // The labels are read while the window still exists, and the confirm handler captures nothing,
    // so it can run after the window is destroyed. The first button has no handler.
    CoreKit::Module::CommonUIUtils::ShowWindowTwoButton(
        ModalText("warningTitle"), ModalText("warningDesc"), ModalText("cancelButton"), ModalText("resetAndExitButton"),
        nullptr, [] {
            CoreKit::Agent::AgentHub::Instance()->recvDisAgreePrivacy("");
            PrivacyViewManager::Instance()->OnRefuseBtnClick();
        });
    // Does not depend on the button chosen in the dialog.
    if (closeCb) closeCb();
    engine::Object::Destroy(&gameObject());
}

}  // namespace Tandelle::Privacy
