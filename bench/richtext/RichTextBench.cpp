// Cost of rewriting a long consent or rich text for display, by its size: the privacy window's
// agreement titles made into anchors and the anchors laid out as coloured runs, and the rich-text
// links renumbered. Both grow with the text's length, not its square.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "services/core/Features/Privacy/PrivacyLinks.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"
#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"

namespace {

// Repeats `paragraph(i)` until the text holds `bytes`.
template <class Paragraph>
std::string TextOf(std::size_t bytes, Paragraph paragraph) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += paragraph(i);
    return text;
}

void BM_ConsentRewrite(benchmark::State& state) {
    const std::vector<Tandelle::Privacy::AgreementLink> agreements = {
        {"《用户协议》", "https://example.com/terms", true}, {"《隐私政策》", "https://example.com/privacy", true}};
    const std::string text = TextOf(static_cast<std::size_t>(state.range(0)) * 1024, [](int i) {
        return "第" + std::to_string(i) + "条 请阅读《用户协议》和《隐私政策》，了解我们如何收集、使用您的信息。 "
               "<a href=https://example.com/more/" + std::to_string(i) + ">详情</a>\n";
    });
    TandelleHyperlinkText view;
    std::size_t links = 0;
    for (auto _ : state) {
        const std::string linked = Tandelle::Privacy::MakeBookTitleLinks(text, agreements, "[]");
        benchmark::DoNotOptimize(view.GetDealedText(linked));
        links = view.HrefInfos().size();
    }
    state.counters["links"] = static_cast<double>(links);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_RichTextRewrite(benchmark::State& state) {
    const std::string text = TextOf(static_cast<std::size_t>(state.range(0)) * 1024, [](int i) {
        const std::string n = std::to_string(i);
        return "Item " + n + ": see <a href=\"https://example.com/i/" + n + "\">page " + n +
               "</a> or <tdlink=https://example.com/t/" + n + ">more</tdlink>, then carry on.\n";
    });
    Tandelle::Utils::RichTextExtension::TandelleRichTextPreprocessor preprocessor;
    for (auto _ : state) benchmark::DoNotOptimize(preprocessor.PreprocessText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

// The rich-text rewrite logs every address it cleans; the bench measures the rewrite, not a console.
struct Quiet {
    Quiet() { engine::Debug::SetConsoleOutput(false); }
};

}  // namespace

BENCHMARK(BM_ConsentRewrite)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RichTextRewrite)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv) {
    Quiet quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
