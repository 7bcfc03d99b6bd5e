// libFuzzer target: the rich-text rewrites of text from outside (announcements, agreements, mail):
// the hyperlink text's anchor rewrite and the rich-text link preprocessor. The input is repeated to
// a fixed 64 KiB, so that work growing faster than the text's length shows as a time-out (run with
// -timeout, see README.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/RectTransform.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"
#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"

namespace {

constexpr std::size_t kTextSize = 64 * 1024;

std::string Tiled(std::string_view piece) {
    std::string text;
    text.reserve(kTextSize);
    while (text.size() + piece.size() <= kTextSize) text.append(piece);
    text.append(piece.substr(0, kTextSize - text.size()));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::QuietLogs(), true);
    (void)quiet;
    const auto input = fuzz::Split(data, size, 2);
    if (input.bytes.empty()) return 0;
    const std::string text = Tiled(input.bytes);
    if (input.pick == 0) {
        static engine::Ref<TandelleHyperlinkText> shown =
            engine::RectTransform::Create("Text")->gameObject().AddComponent<TandelleHyperlinkText>();
        (void)shown->GetDealedText(text);
    } else {
        Tandelle::Utils::RichTextExtension::TandelleRichTextPreprocessor preprocessor;
        (void)preprocessor.PreprocessText(text);
        (void)preprocessor.GetLinkInfoByLinkId("tdlink_0");
    }
    return 0;
}
