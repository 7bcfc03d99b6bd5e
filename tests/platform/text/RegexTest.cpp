#include "text/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> Texts(const platform::Regex& regex, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& m : regex.FindAll(text)) out.emplace_back(text.substr(m.groups[0].index, m.groups[0].length));
    return out;
}

TEST(Regex, FindAllWalksTheSubjectOnceLeftToRight) {
    const platform::Regex word("\\w+");
    EXPECT_EQ(Texts(word, "ab, çé 12"), (std::vector<std::string>{"ab", "çé", "12"}));
    // An empty match steps over a whole character, never into one.
    EXPECT_EQ(Texts(platform::Regex("x*"), "éx").size(), 3u);
    // A subject that is not UTF-8 has no matches, wherever the bad byte lies.
    for (std::string_view bad : {std::string_view("\xFF ab cd"), std::string_view("ab cd \xFF"),
                                 std::string_view("ab \xED\xA0\x80 cd")})
        EXPECT_TRUE(word.FindAll(bad).empty()) << bad;
    EXPECT_FALSE(word.Find("ab cd \xFF", 3));
    const auto second = word.Find("ab cd", 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->groups[0].index, 3u);
}

}  // namespace
