// libFuzzer target: the privacy document as it comes from the Java side or the cache file, read as
// the windows read it: the modal texts, the agreements, the pop-up text made into agreement links
// (and by the earlier book-title rule), shown by the hyperlink text. A text without markup of its
// own shows one link per anchor inserted, and a link's address opens as http(s) or not at all.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "engine/RectTransform.h"
#include "services/core/Features/Privacy/PrivacyJson.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"

namespace {

using Tandelle::Privacy::AgreementLink;
using Tandelle::Privacy::Json;

TandelleHyperlinkText& Shown() {
    static engine::Ref<TandelleHyperlinkText> text =
        engine::RectTransform::Create("PrivacyText")->gameObject().AddComponent<TandelleHyperlinkText>();
    return *text;
}

std::vector<AgreementLink> Agreements(const Json& document) {
    std::vector<AgreementLink> agreements;
    const auto it = document.find("agreements");
    if (it == document.end() || !it->is_array()) return agreements;
    for (const auto& item : *it) {
        if (!item.is_object()) continue;
        AgreementLink link{Tandelle::Privacy::MemberText(item, "name"), Tandelle::Privacy::MemberText(item, "url")};
        if (const auto a = item.find("isAuthorized"); a != item.end()) link.isAuthorized = Tandelle::Privacy::ReadBool(*a).value_or(false);
        agreements.push_back(std::move(link));
    }
    return agreements;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

void Show(std::string_view content, const std::string& linked) {
    auto& shown = Shown();
    (void)shown.GetDealedText(linked);
    if (content.find('<') == std::string_view::npos && shown.HrefInfos().size() != Count(linked, "<a href=\"")) abort();
    for (const auto& info : shown.HrefInfos()) (void)Tandelle::Privacy::IsOpenableLink(Tandelle::Privacy::ProcessLink(info.linkUrl));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::QuietLogs(), true);
    (void)quiet;
    const auto document = Tandelle::Privacy::ParseDocumentObject(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    (void)Tandelle::Privacy::MemberText(*document, "id");
    const auto agreements = Agreements(*document);
    std::vector<std::string> authorised;
    for (const auto& a : agreements)
        if (a.isAuthorized) authorised.push_back(a.name);
    (void)Tandelle::Privacy::JoinAuthorisedNames(authorised);

    const auto modal = Tandelle::Privacy::ModalConfig(*document);
    if (!modal) return 0;
    for (const char* name : {"title", "agreeButton", "exitButton", "modalVisible"}) (void)Tandelle::Privacy::MemberText(*modal, name);
    const std::string content = Tandelle::Privacy::MemberText(*modal, "text");
    Show(content, Tandelle::Privacy::MakeAgreementLinks(content, agreements));
    const auto list = document->find("agreements");
    const std::string listJson = list == document->end() ? std::string() : list->dump(-1, ' ', false, Json::error_handler_t::replace);
    Show(content, Tandelle::Privacy::MakeBookTitleLinks(content, agreements, listJson));
    return 0;
}
