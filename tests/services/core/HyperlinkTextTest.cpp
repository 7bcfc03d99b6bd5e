/*
 * Checks two ways of making parts of a text clickable: a component that rewrites anchors into
 * coloured text and derives click boxes from the built mesh, and a preprocessor that turns anchors
 * into numbered link tags whose ids map back to URLs. The fixture puts a text box at a known
 * place, so a test can set a text, click at screen coordinates and compare the reported URL. For
 * the first component a canvas update has to come between setting the text and clicking. The
 * preprocessor is also compared with a plain reference rewrite on random texts.
 */
#include <gtest/gtest.h>

#include "ServicesCoreTestSupport.h"

#include <array>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "services/core/Utils/RichTextExtension/HyperLinkRichText.h"
#include "services/core/Utils/RichTextExtension/TandelleHyperlinkText.h"
#include "services/core/Utils/RichTextExtension/TandelleRichTextPreprocessor.h"
#include "text/Regex.h"
#include "ui/Canvas.h"
#include "ui/EventSystem.h"

namespace {

using Tandelle::Utils::RichTextExtension::HyperLinkRichText;
using Tandelle::Utils::RichTextExtension::TandelleRichTextPreprocessor;

using Logs = services_core_test::LogLines;

// An 800 x 600 overlay canvas; a text's top-left corner sits at the screen centre (400, 300).
class HyperlinkTextTest : public ::testing::Test {
protected:
    HyperlinkTextTest() {
        engine::Screen::SetResolution(800, 600);
        canvasRect = engine::RectTransform::Create("Canvas");
        canvasRect->gameObject().AddComponent<platform::Canvas>();
        platform::Canvas::ForceUpdateCanvases();
    }
    // Makes a text box that extends right and down from its top-left corner, so a point in the
    // text is written as 400 + x and 300 - y: x 35 and y 5 give the screen point (435, 295).
    engine::Ref<engine::RectTransform> Box(const std::string& name) {
        auto rt = engine::RectTransform::Create(name, canvasRect.get());
        rt->SetSizeDelta({400, 100});
        rt->SetPivot({0, 1});
        rt->SetAnchoredPosition({0, 0});
        return rt;
    }
    // Declared before canvasRect because members are destroyed in reverse order: the canvas
    // reference goes first and the scope ends after it.
    engine::EngineResetScope scope;
    engine::Ref<engine::RectTransform> canvasRect;
};

// One rewrite and the links it should record. indices and urls run in parallel, in text order, and
// both are empty when nothing is rewritten.
struct DealCase {
    const char* source;
    const char* rewritten;
    std::vector<std::array<int, 2>> indices;  // start, end per link
    std::vector<std::string> urls;
};

// Indices count four vertices per glyph unit. In "Hi <a href=p1>ab</a>." the two letters of Hi
// give the start 2 * 4 = 8, the blank adds nothing, and the two letters of ab give the end 8 + 2 *
// 4 = 16.
TEST_F(HyperlinkTextTest, RewritesAnchorsAndCountsGlyphVerticesInUtf16Units) {
    const std::vector<DealCase> cases = {
        {"Hi <a href=p1>ab</a>.", "Hi <color=#4376e2>ab</color>.", {{8, 16}}, {"p1"}},
        // Tags and blanks before a link do not count; a blank inside the link does.
        {"<b>x</b> <a href=u>y z</a>", "<b>x</b> <color=#4376e2>y z</color>", {{4, 16}}, {"u"}},
        {"<a href=a>xy</a><a href=b>z</a>", "<color=#4376e2>xy</color><color=#4376e2>z</color>", {{0, 8}, {8, 12}},
         {"a", "b"}},
        // Tags inside the link text are kept but take no glyph slots.
        {"<a href=k><b>bold</b></a>", "<color=#4376e2><b>bold</b></color>", {{0, 16}}, {"k"}},
        // A character outside the basic plane is two UTF-16 units.
        {"\U0001F600<a href=\"q\">中文</a>", "\U0001F600<color=#4376e2>中文</color>", {{8, 16}}, {"\"q\""}},
        // The href must not hold a blank, a line break or ">": such anchors stay as written.
        {"x <a href=a b>y</a>", "x <a href=a b>y</a>", {}, {}},
        {"x <a href=a\nb>y</a>", "x <a href=a\nb>y</a>", {}, {}},
        {"x <a href=>y</a>", "x <a href=>y</a>", {}, {}},
        {"plain text", "plain text", {}, {}},
        // The link text may run over a line break.
        {"<a href=u>a\nb</a>", "<color=#4376e2>a\nb</color>", {{0, 12}}, {"u"}},
        // Tags left open, before, inside and after a link.
        {"<b <a href=u>x<i</a> <a href=v>", "<b <color=#4376e2>x<i</color> <a href=v>", {{8, 20}}, {"u"}},
        {"<x> <a href=u>y</a><", "<x> <color=#4376e2>y</color><", {{0, 4}}, {"u"}},
    };
    auto rt = Box("Text");
    // One component serves all cases, so a link left over from the case before would show up as a
    // wrong count.
    auto text = rt->gameObject().AddComponent<TandelleHyperlinkText>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(text->GetDealedText(c.source), c.rewritten);
        const auto& infos = text->HrefInfos();
        ASSERT_EQ(infos.size(), c.indices.size());
        for (std::size_t i = 0; i < infos.size(); ++i) {
            EXPECT_EQ(infos[i].startIndex, c.indices[i][0]);
            EXPECT_EQ(infos[i].endIndex, c.indices[i][1]);
            EXPECT_EQ(infos[i].linkUrl, c.urls[i]);
        }
    }
    text->GetDealedText("Hi <a href=p1>ab</a>.");
    EXPECT_EQ(text->HrefInfos()[0].linkText, "ab");
}

// The colour tag is written into the text when SetText rewrites it, so a colour set afterwards
// leaves ColorAddedText as it was.
TEST_F(HyperlinkTextTest, LinkColourTakesEffectAtTheNextRewrite) {
    auto text = Box("Text")->gameObject().AddComponent<TandelleHyperlinkText>();
    text->SetText("<a href=u>v</a>");
    text->SetHyperLinkColorHtml(engine::Color::red());
    EXPECT_EQ(text->ColorAddedText(), "<color=#4376e2>v</color>");
    text->SetText("<a href=u>w</a>");
    EXPECT_EQ(text->ColorAddedText(), "<color=#FF0000>w</color>");
    // Red 2.0 becomes 1 and gives FF, green -1.0 becomes 0 and gives 00, and blue 0.5 * 255 =
    // 127.5 becomes 128, which is 80 in hex.
    text->SetHyperLinkColorHtml(engine::Color(2.0f, -1.0f, 0.5f, 0.1f));  // clamped, rounded, alpha dropped
    EXPECT_EQ(text->colorStart(), "<color=#FF0080>");
}

// At font size 10 each glyph here is 10 units wide: H covers x 0 to 10, i 10 to 20, the blank 20
// to 30, a 30 to 40 and b 40 to 50. The line is 10 units high, so y 5 is its middle.
TEST_F(HyperlinkTextTest, ClickOnALinkGlyphReportsItAndAnEdgeDoesNot) {
    auto text = Box("Text")->gameObject().AddComponent<TandelleHyperlinkText>();
    text->SetFontSize(10);
    std::vector<std::string> clicked;
    text->onHrefClick().AddListener([&](const TandelleHyperlinkText::HyperlinkInfo& info) { clicked.push_back(info.linkUrl); });

    text->SetText("Hi <a href=p1>ab</a>.");
    platform::EventSystem::Click({400 + 35, 300 - 5});  // before the mesh build: no boxes yet
    EXPECT_TRUE(clicked.empty());

    platform::Canvas::ForceUpdateCanvases();
    const auto& info = text->HrefInfos().at(0);
    ASSERT_EQ(info.clickAreas.size(), 2u);  // "a" and "b", from x 30 to 50
    EXPECT_EQ(info.clickAreas[0].xMin, 30);
    EXPECT_EQ(info.clickAreas[1].xMax, 50);
    EXPECT_EQ(info.linefeedIndexList, std::vector<int>{8});

    platform::EventSystem::Click({400 + 35, 300 - 5});  // inside "a"
    platform::EventSystem::Click({400 + 30, 300 - 5});  // on the left edge of "a"
    platform::EventSystem::Click({400 + 35, 300 - 10});  // on the bottom edge
    platform::EventSystem::Click({400 + 15, 300 - 5});  // on "i"
    // Four clicks give one report: a point exactly on a box edge counts as outside, and i is not
    // part of the link.
    EXPECT_EQ(clicked, std::vector<std::string>{"p1"});
}

// Links whose vertex range does not fit the built mesh stay listed in HrefInfos, so code that
// reads the list has to expect an empty clickAreas.
TEST_F(HyperlinkTextTest, LinksPastTheMeshOrBeforeItsStartGetNoBoxes) {
    auto text = Box("Text")->gameObject().AddComponent<TandelleHyperlinkText>();
    // Blanks inside a tag ahead of the link make its start negative: no boxes, no crash.
    text->SetText("<color = red>x</color><a href=u>y</a>");
    platform::Canvas::ForceUpdateCanvases();
    ASSERT_EQ(text->HrefInfos().size(), 1u);
    EXPECT_LT(text->HrefInfos()[0].startIndex, 0);
    EXPECT_TRUE(text->HrefInfos()[0].clickAreas.empty());

    // A link of blanks only has no glyphs in the mesh.
    text->SetText("a<a href=u>   </a>");
    platform::Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(text->HrefInfos().at(0).clickAreas.empty());
}

// Numbering starts again at tdlink_0 with each call and the map holds the links of the latest
// text, so an id is valid until the next PreprocessText. After the second text here tdlink_0 gives
// q, no longer p.
TEST_F(HyperlinkTextTest, PreprocessorRewritesAnchorsAndTdlinksIntoNumberedLinks) {
    Logs logs;
    TandelleRichTextPreprocessor p;
    EXPECT_EQ(p.PreprocessText("see <a href=\"p\">go</a> now"), "see <link=\"tdlink_0\">go</link> now");
    EXPECT_EQ(p.GetLinkInfoByLinkId("tdlink_0"), "p");
    EXPECT_TRUE(logs.Has(engine::LogType::Log, "移除双引号的:p"));

    EXPECT_EQ(p.PreprocessText("<tdlink=q>more</tdlink>"), "<link=\"tdlink_0\">more</link>");
    EXPECT_EQ(p.GetLinkInfoByLinkId("tdlink_0"), "q");
    EXPECT_EQ(p.GetLinkInfoByLinkId("tdlink_1"), std::nullopt);
    EXPECT_EQ(p.GetLinkInfoByLinkId(""), "");

    // Both copies go by the first replacement; the second id maps without appearing.
    EXPECT_EQ(p.PreprocessText("<a href=u>x</a>\n<a href=u>x</a>"),
              "<link=\"tdlink_0\">x</link>\n<link=\"tdlink_0\">x</link>");
    EXPECT_EQ(p.GetLinkInfoByLinkId("tdlink_1"), "u");

    // Typographic quotes go too, one at each end.
    EXPECT_EQ(TandelleRichTextPreprocessor::RemoveQuotes("\u201Chttps://a\u201D"), "https://a");
    EXPECT_EQ(TandelleRichTextPreprocessor::RemoveQuotes("''x''"), "'x'");
    EXPECT_EQ(TandelleRichTextPreprocessor::RemoveQuotes("\""), "");

    // An empty text still clears the map, so ids from the text before it no longer resolve.
    EXPECT_EQ(p.PreprocessText(""), "");
    EXPECT_EQ(p.GetLinkInfoByLinkId("tdlink_0"), std::nullopt);
}

// The rewrite as written: each match's text replaced everywhere in the text being built, one match
// after another, then the closing tags removed.
std::string ReplacedMatchByMatch(const std::string& text) {
    const auto group = [&](const platform::Regex::Match& m, std::size_t i) {
        return m.groups[i].matched ? text.substr(m.groups[i].index, m.groups[i].length) : std::string();
    };
    // Matches are found in the untouched input but replaced in built, which changes along the way.
    // A match whose text is already gone changes nothing, yet still uses up a number.
    std::string built = text;
    int id = 0;
    for (const auto& m : platform::Regex(TandelleRichTextPreprocessor::LinkPattern, platform::Regex::Multiline).FindAll(text)) {
        const std::string what = group(m, 0);
        // The link text is in group 2 or group 5. A group that took no part in the match reads as
        // empty, which makes this fallback work.
        const std::string linkText = group(m, 2).empty() ? group(m, 5) : group(m, 2);
        const std::string tag = "<link=\"tdlink_" + std::to_string(id++) + "\">" + linkText + "</link>";
        std::string out;
        std::size_t from = 0;
        // Searching goes on behind the replaced piece, so an inserted tag is not searched again in
        // the same pass. The matched text must not be empty, since from would then never move on.
        // With two equal links, the first pass turns both into tdlink_0 and the second finds
        // nothing.
        for (std::size_t at; (at = built.find(what, from)) != std::string::npos; from = at + what.size())
            out += built.substr(from, at - from) + tag;
        built = out + built.substr(from);
    }
    std::string out;
    std::size_t from = 0;
    for (const auto& m : platform::Regex("</a[^>]*>|</tdlink[^>]*>", platform::Regex::Multiline).FindAll(built)) {
        out += built.substr(from, m.groups[0].index - from);
        from = m.groups[0].index + m.groups[0].length;
    }
    return out + built.substr(from);
}

// Runs 4000 random texts of 1 to 12 pieces against the reference above. One preprocessor is used
// throughout, so links carried over from an earlier text would also show as a difference.
TEST_F(HyperlinkTextTest, PreprocessorGivesWhatReplacingMatchByMatchGives) {
    Logs logs;
    TandelleRichTextPreprocessor p;
    // Copies, texts that are prefixes of others, links inside links, tags cut short, hand-written tags.
    const std::array<const char*, 16> pieces = {"<a href=u>", "<a href=\"v\">", "<tdlink=q>", "<tdlink>", "go",
                                                " more",      "</a>",           "</tdlink>",  "<",        "<t",
                                                "\n",         "<b>",            "<a href=u>go", "<link=\"tdlink_0\">",
                                                "</link>",    "<a href = w >"};
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(49);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(1, 12)(random); n > 0; --n)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        ASSERT_EQ(p.PreprocessText(text), ReplacedMatchByMatch(text)) << text;
    }
}

// A hand-written id with the generated prefix can clash with a generated one, hence the error in
// the log. The tag itself stays as written, and the anchor after it still gets number 0.
TEST_F(HyperlinkTextTest, HandWrittenTdlinkIdIsReportedAndStillProcessed) {
    Logs logs;
    TandelleRichTextPreprocessor p;
    EXPECT_EQ(p.PreprocessText("<link=\"tdlink_xx\">a</link> <a href=b>c</a>"),
              "<link=\"tdlink_xx\">a</link> <link=\"tdlink_0\">c</link>");
    EXPECT_TRUE(logs.Has(engine::LogType::Error, "tdlink_"));
}

// Clicks directly after SetText, with no canvas update between. In "go here" at 10 units a glyph,
// o covers x 10 to 20 and h 30 to 40. A generated id is mapped back to its URL, while a
// hand-written id is reported as the URL itself.
TEST_F(HyperlinkTextTest, RichTextClickReportsTheUrlOfGeneratedAndHandWrittenLinks) {
    Logs logs;
    auto rt = Box("Rich");
    auto rich = rt->gameObject().AddComponent<HyperLinkRichText>();
    rich->SetFontSize(10);
    std::vector<std::pair<std::string, std::string>> got;
    rich->AddHyperLinkClickListener(
        [&](const HyperLinkRichText::HyperlinkInfoRichText& i) { got.emplace_back(i.linkUrl, i.linkText); }, {});

    rich->SetText("go <a href='https://x'>here</a>");
    platform::EventSystem::Click({400 + 35, 300 - 5});  // on "h"
    platform::EventSystem::Click({400 + 15, 300 - 5});  // on "o": no link
    rich->SetText("<link=mine>hand</link>");
    platform::EventSystem::Click({400 + 5, 300 - 5});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(std::string("https://x"), std::string("here")));
    EXPECT_EQ(got[1], std::make_pair(std::string("mine"), std::string("hand")));
    EXPECT_TRUE(logs.Has(engine::LogType::Log, "[中台]parse hyper linkUrl :mine linkText:hand"));
}

struct Listener {
    void OnLink(const HyperLinkRichText::HyperlinkInfoRichText&) { ++calls; }
    int calls = 0;
};

TEST_F(HyperlinkTextTest, AddingTheSameMemberListenerTwiceCallsItOnce) {
    auto rich = Box("Rich")->gameObject().AddComponent<HyperLinkRichText>();
    rich->SetFontSize(10);
    Listener listener;
    // The listener is passed by address, so the object has to be alive when the click arrives.
    rich->AddHyperLinkClickListener(&listener, &Listener::OnLink, {});
    rich->AddHyperLinkClickListener(&listener, &Listener::OnLink, {});
    rich->SetText("<tdlink=u>abc</tdlink>");
    platform::EventSystem::Click({400 + 5, 300 - 5});
    EXPECT_EQ(listener.calls, 1);
}

}  // namespace
