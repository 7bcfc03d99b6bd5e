#pragma once

// The engine's localisation term table: the game's languages, the current one, translations of
// terms, and a notification each time the texts are localised again (after a language change or an
// explicit LocalizeAll). Main-thread state in the engine; locked here so a worker's lookup is safe.
//
// Tables load from JSON:
//   {"languages": [{"name": "English", "code": "en"}, {"name": "Chinese", "code": "zh-CN", "disabled": true}],
//    "terms": {"cloudsave/password_err": {"English": "Wrong password", "Chinese": "..."}}}

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "task/Event.h"

namespace platform::localization {

struct Language {
    std::string Name;  // "English"
    std::string Code;  // "en", "zh-CN"
    bool Disabled = false;
};

class TermTable {
public:
    static TermTable& Instance();

    // Replaces languages and terms; the current language becomes the first enabled one unless the
    // current one is still there. Throws std::invalid_argument on text that is not such a table.
    void Load(std::string_view json);
    void LoadFile(const std::filesystem::path& path);
    void Clear();

    std::vector<Language> Languages() const;
    std::string CurrentLanguage() const;
    // By name or by code; a code matches ignoring the region ("en-GB" finds "en" or "en-US").
    // Disabled and unknown languages are refused (false). A change localises again.
    bool SetCurrentLanguage(std::string_view nameOrCode);

    // The term's text in `language` (the current one when empty); a missing or empty text is nullopt.
    std::optional<std::string> Translate(std::string_view term, std::string_view language = {}) const;

    // Re-applies every text: raises OnLocalize.
    void LocalizeAll();

    Event<> OnLocalize;

private:
    const Language* Find(std::string_view nameOrCode) const;

    mutable std::mutex mutex_;
    std::vector<Language> languages_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> terms_;  // term -> language -> text
    std::string current_;
};

}  // namespace platform::localization
