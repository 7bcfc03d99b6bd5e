/*
 * Checks text layout against glyphs that are fixed boxes: at size 10 a visible glyph is a 10 x 10
 * quad of four vertices and moves the pen by 10. The first tests call TextGenerator directly with
 * settings from Box and look at the raw vertices. The later ones put the layout behind components
 * and run frames, where a change marks the vertices dirty and the next Tick rebuilds the mesh. The
 * rich text test also maps screen points back to links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ContentSizeFitter.h"
#include "ui/RichText.h"
#include "ui/Text.h"
#include "ui/TextGenerator.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using engine::Vector2;
using platform::Text;
using platform::TextGenerationSettings;
using platform::TextGenerator;

// With the pivot at the top-left, the first line has its top at y = 0 and the lines below go
// negative: the second starts at -10, the third at -20.
TextGenerationSettings Box(float width, float height, int fontSize = 10) {
    TextGenerationSettings s;
    s.fontSize = fontSize;
    s.generationExtents = {width, height};
    s.pivot = {0, 1};  // rectangle from (0, -height) to (width, 0)
    return s;
}

// Top-left x of every quad, and its line (from its top y).
std::vector<std::pair<float, float>> QuadCorners(const TextGenerator& g) {
    std::vector<std::pair<float, float>> out;
    // A quad is four vertices with the top-left first, so steps of 4 visit one corner per visible
    // glyph.
    for (std::size_t i = 0; i < g.verts().size(); i += 4) out.emplace_back(g.verts()[i].position.x, g.verts()[i].position.y);
    return out;
}

TEST(TextGeneratorTest, GlyphsAreFixedBoxesWithTopLeftFirstAndBottomRightThird) {
    TextGenerator g;
    g.Populate("ab", Box(100, 100));
    ASSERT_EQ(g.verts().size(), 8u);
    const auto& v = g.verts();
    EXPECT_EQ(v[0].position, engine::Vector3(0, 0, 0));     // top-left of "a"
    EXPECT_EQ(v[1].position, engine::Vector3(10, 0, 0));    // top-right
    EXPECT_EQ(v[2].position, engine::Vector3(10, -10, 0));  // bottom-right
    EXPECT_EQ(v[3].position, engine::Vector3(0, -10, 0));   // bottom-left
    EXPECT_EQ(v[4].position, engine::Vector3(10, 0, 0));    // "b" one advance on
}

TEST(TextGeneratorTest, TagsMakeNoGlyphsSpacesAdvanceWithoutQuadsAndUnknownTagsAreText) {
    struct Case {
        std::string text;
        std::vector<float> quadX;
    };
    // Tags take no width but a space does: in the first text the space fills 20 to 30, so "a"
    // starts at 30. In the last text the colour is not valid, so the 12 characters of the tag are
    // drawn and "a" lands at 120.
    const Case cases[] = {
        {"Hi <color=#4376e2>ab</color>.", {0, 10, 30, 40, 50}},   // H i _ a b .
        {"<b>x</b> <i>y z</i>", {0, 20, 40}},                    // x _ y _ z
        {"<color=nope>a", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        // Wide enough that nothing wraps, since a line break would start x at 0 again.
        auto s = Box(1000, 100);
        g.Populate(c.text, s);
        std::vector<float> xs;
        for (auto& [x, y] : QuadCorners(g)) xs.push_back(x);
        EXPECT_EQ(xs, c.quadX) << c.text;
    }
    TextGenerator g;
    g.Populate("a<color=#FF0000>b</color>", Box(100, 100));
    EXPECT_EQ(g.verts()[0].color, engine::Color::white());
    // Vertex 4 opens the second quad, the "b" inside the tag.
    EXPECT_EQ(g.verts()[4].color, engine::Color::red());
}

TEST(TextGeneratorTest, LinesBreakAtLineBreaksAndBeforeWordsThatCrossTheWidth) {
    // Width 50 holds five glyphs of 10.
    struct Case {
        std::string text;
        std::vector<std::pair<float, float>> quads;  // (x, top y)
        int lines;
    };
    // In "abc defg" the second word would end at 80, past 50, so it moves down whole. "abcdefg"
    // has no space to break at and is split after the fifth glyph.
    const Case cases[] = {
        {"ab\ncd", {{0, 0}, {10, 0}, {0, -10}, {10, -10}}, 2},
        {"abc defg", {{0, 0}, {10, 0}, {20, 0}, {0, -10}, {10, -10}, {20, -10}, {30, -10}}, 2},
        {"abcdefg", {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {0, -10}, {10, -10}}, 2},
    };
    for (const Case& c : cases) {
        TextGenerator g;
        g.Populate(c.text, Box(50, 100));
        EXPECT_EQ(QuadCorners(g), c.quads) << c.text;
        EXPECT_EQ(g.lineCount(), c.lines) << c.text;
    }
    // Truncation keeps the lines that fit; overflow keeps all.
    TextGenerator g;
    // The second line would end at 20, beyond the height of 15, so only "abc" is kept: 3 * 4
    // vertices. With overflow, all seven visible glyphs make 28.
    auto s = Box(50, 15);
    g.Populate("abc defg", s);
    EXPECT_EQ(g.verts().size(), 12u);
    s.verticalOverflow = platform::VerticalWrapMode::Overflow;
    g.Populate("abc defg", s);
    EXPECT_EQ(g.verts().size(), 28u);
    // The preferred width ignores wrapping and counts the space, 8 * 10. The preferred height does
    // wrap at the 50 of the settings and gives two lines.
    EXPECT_EQ(TextGenerator::GetPreferredWidth("abc defg", s), 80);
    EXPECT_EQ(TextGenerator::GetPreferredHeight("abc defg", s), 20);
}

TEST(TextGeneratorTest, AlignmentPlacesLinesInTheRectangle) {
    auto s = Box(100, 100);
    s.textAnchor = platform::TextAnchor::MiddleCenter;
    TextGenerator g;
    g.Populate("ab", s);
    // The text is 20 x 10, so centring moves it by (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45.
    // The lower right anchor moves it by the full 80 and 90.
    EXPECT_EQ(g.verts()[0].position, engine::Vector3(40, -45, 0));
    s.textAnchor = platform::TextAnchor::LowerRight;
    g.Populate("ab", s);
    EXPECT_EQ(g.verts()[0].position, engine::Vector3(80, -90, 0));
}

class TextComponentTest : public UiTest {};

TEST_F(TextComponentTest, MeshFollowsTheTextAndOverlayColourInTheUiPass) {
    auto rt = Child("Label", nullptr, {100, 20});
    auto text = rt->gameObject().AddComponent<Text>();
    text->SetFontSize(10);
    text->SetColor({1, 0.5f, 1, 1});
    text->SetText("abc");
    engine::Engine::Tick(0.1f);
    ASSERT_EQ(text->mesh().currentVertCount(), 12);
    // Taken after the first frame, so that the idle second frame has a count to be compared with.
    const int builds = text->meshBuildCount();
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(text->meshBuildCount(), builds);  // nothing changed, nothing rebuilt

    text->SetOverlayColor({0.5f, 1, 1, 0.5f});
    // The setter marks the vertices at once; the next Tick builds them.
    EXPECT_TRUE(text->verticesDirty());
    engine::Engine::Tick(0.1f);
    platform::UIVertex v;
    text->mesh().PopulateUIVertex(v, 0);
    // Text colour and overlay are multiplied channel by channel, alpha included: 1 * 0.5, 0.5 * 1,
    // 1 * 1, 1 * 0.5.
    EXPECT_EQ(v.color, engine::Color(0.5f, 0.5f, 1, 0.5f));
    // Rectangle from (-50, -10) to (50, 10): the first glyph's top-left is its top-left corner.
    EXPECT_EQ(v.position, engine::Vector3(-50, 10, 0));
}

TEST_F(TextComponentTest, ContentSizeFitterTakesTheTextsPreferredSize) {
    auto rt = Child("Label", nullptr, {35, 10});
    auto text = rt->gameObject().AddComponent<Text>();
    text->SetFontSize(10);
    text->SetText("abcdefgh");
    auto fitter = rt->gameObject().AddComponent<platform::ContentSizeFitter>();
    fitter->SetVerticalFit(platform::ContentSizeFitter::FitMode::PreferredSize);
    engine::Engine::Tick(0.1f);
    // Three glyphs a line at width 35: three lines.
    EXPECT_EQ(rt->rect().size(), Vector2(35, 30));
    EXPECT_TRUE(fitter->tracker().Drives(*rt, platform::DrivenTransformProperties::SizeDeltaY));
    // Only the fitted axis is driven, so the width of 35 stays under the caller's control.
    EXPECT_FALSE(fitter->tracker().Drives(*rt, platform::DrivenTransformProperties::SizeDeltaX));

    fitter->SetHorizontalFit(platform::ContentSizeFitter::FitMode::PreferredSize);
    // The width has to be applied before the height is measured. At the new width of 40, "abcd"
    // fits on one line and the text is 20 high; at the old 35 it would wrap and give 30.
    text->SetText("ab\nabcd");
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(rt->rect().size(), Vector2(40, 20));
    // Six glyphs of four vertices; the line break makes no quad.
    EXPECT_EQ(text->mesh().currentVertCount(), 24);
}

TEST_F(TextComponentTest, RichTextFindsTheLinkUnderAPointAndHonoursTheVisibleLimit) {
    auto rt = Child("Rich", nullptr, {200, 20});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition({0, 0});  // top-left at the canvas centre, screen (400, 300)
    auto rich = rt->gameObject().AddComponent<platform::RichText>();
    rich->SetFontSize(10);
    rich->SetText("go <link=\"id0\">here</link> now");
    // No frame has run yet, so the link data must not depend on a Tick.
    const auto links = rich->linkInfo();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, "id0");
    EXPECT_EQ(links[0].text, "here");
    // Positions count characters without the tags but with the spaces: "go " takes 0 to 2, and "go
    // here now" has 11 in all.
    EXPECT_EQ(links[0].firstCharacter, 3);
    // The result is the index of the link, or -1 for none. The "h" covers x from 30 to 40 and y
    // from 0 down to -10, so a point 35 to the right and 5 down hits it.
    EXPECT_EQ(rich->FindIntersectingLink({400 + 35, 300 - 5}, nullptr), 0);  // on "h"
    EXPECT_EQ(rich->FindIntersectingLink({400 + 15, 300 - 5}, nullptr), -1);  // on "o"
    EXPECT_EQ(rich->characterCount(), 11);

    rich->SetMaxVisibleCharacters(4);  // "go h"
    // Rebuilt directly, without a frame. Four characters are visible, but the space has no quad,
    // so 3 * 4 vertices remain.
    rich->Rebuild();
    EXPECT_EQ(rich->mesh().currentVertCount(), 12);
    EXPECT_EQ(rich->FindIntersectingLink({400 + 45, 300 - 5}, nullptr), -1);  // "e" is not drawn
}

}  // namespace
}  // namespace uitest
