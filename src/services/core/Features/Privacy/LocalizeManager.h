#pragma once

// The privacy module's own texts (dialog titles, buttons, error contents) in Chinese, English and
// Vietnamese, chosen by the device language; any other language reads English.

#include <map>
#include <mutex>
#include <string>

namespace Tandelle::Privacy {

struct TextNode {
    std::string zh;
    std::string en;
    std::string vi;
};

class LocalizeManager {
public:
    static constexpr const char* DefaultLanguage = "en";

    static LocalizeManager& Instance();

    // The id's text in the device language; "" (logged) for an unknown id.
    std::string GetLocalTextById(int id) const;
    // The current culture's two-letter language code ("zh" of "zh-TW").
    static std::string GetGameLanguage();
    // The current region's name ("TW" of "zh-TW"); "" when the culture names none.
    static std::string GetLocalArea();

private:
    LocalizeManager();
    std::map<int, TextNode> m_content;
};

}  // namespace Tandelle::Privacy
