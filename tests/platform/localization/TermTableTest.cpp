/*
 * Exercises the shared term table with one small JSON table: lookups by language name or code,
 * switches of the current language, and a text component that follows them. The fixture loads the
 * table into the singleton before each test and clears it afterwards. A language change reaches
 * its subscribers through OnLocalize, which the last two tests observe.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "localization/LocalizeTerm.h"
#include "localization/TermTable.h"
#include "ui/Text.h"

namespace {

using platform::localization::LocalizeTerm;
using platform::localization::TermTable;

// French is disabled and "blank" has an empty text, so one table covers refused languages and
// empty entries.
constexpr const char* kTable = R"({
  "languages": [{"name": "English", "code": "en-US"}, {"name": "Chinese", "code": "zh-CN"},
                {"name": "French", "code": "fr", "disabled": true}],
  "terms": {"hello": {"English": "Hello", "Chinese": "你好"}, "blank": {"English": ""}}
})";

class TermTableTest : public ::testing::Test {
protected:
    void SetUp() override { TermTable::Instance().Load(kTable); }
    void TearDown() override { TermTable::Instance().Clear(); }
};

TEST_F(TermTableTest, LooksUpTermsWithMissingAndEmptyAsAbsent) {
    auto& table = TermTable::Instance();
    EXPECT_EQ(table.CurrentLanguage(), "English");
    EXPECT_EQ(table.Translate("hello"), "Hello");
    EXPECT_EQ(table.Translate("hello", "Chinese"), "你好");
    // Chinese is listed as zh-CN, so a bare "zh" matches on the part before the region.
    EXPECT_EQ(table.Translate("hello", "zh"), "你好");
    EXPECT_EQ(table.Translate("blank"), std::nullopt);
    EXPECT_EQ(table.Translate("missing"), std::nullopt);
    EXPECT_EQ(table.Translate("hello", "Klingon"), std::nullopt);
}

TEST_F(TermTableTest, LanguageMatchIgnoresRegionAndRefusesDisabled) {
    auto& table = TermTable::Instance();
    int localized = 0;
    const auto token = table.OnLocalize.Add([&] { ++localized; });
    EXPECT_TRUE(table.SetCurrentLanguage("zh-TW"));
    EXPECT_EQ(table.CurrentLanguage(), "Chinese");
    EXPECT_TRUE(table.SetCurrentLanguage("chinese"));  // no change, no new localisation
    EXPECT_FALSE(table.SetCurrentLanguage("French"));
    EXPECT_FALSE(table.SetCurrentLanguage("de"));
    EXPECT_EQ(table.CurrentLanguage(), "Chinese");
    // Of the four calls only "zh-TW" changed the language, from English to Chinese.
    EXPECT_EQ(localized, 1);
    // The handler refers to a local variable and the table outlives this test, so it has to be
    // removed here.
    table.OnLocalize.Remove(token);
    EXPECT_THROW(table.Load("{\"terms\": {}}"), std::invalid_argument);
}

TEST_F(TermTableTest, TermComponentFollowsTheLanguage) {
    engine::EngineResetScope scope;
    auto object = engine::GameObject::Create("label");
    auto text = object->AddComponent<platform::Text>();
    text->SetText("placeholder");
    auto term = object->AddComponent<LocalizeTerm>();
    term->SetTerm("hello");
    EXPECT_EQ(text->text(), "Hello");
    TermTable::Instance().SetCurrentLanguage("Chinese");
    EXPECT_EQ(text->text(), "你好");
    term->SetTerm("missing");  // no text: left as it is
    EXPECT_EQ(text->text(), "你好");
    // Destroying the object must also drop the term component's subscription, or the next call
    // would reach a destroyed component.
    engine::Object::DestroyImmediate(object);
    TermTable::Instance().LocalizeAll();  // nothing left subscribed
    EXPECT_FALSE(TermTable::Instance().OnLocalize.HasHandlers());
}

}  // namespace
