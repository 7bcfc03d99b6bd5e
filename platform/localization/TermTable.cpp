/*
 * Loads languages and translations from JSON, keeps the current language by name and looks up the
 * texts of terms. One non-recursive mutex guards the data; the public methods that touch the data
 * take it, and Find expects it to be held already. A language change is stored under the lock and
 * announced through OnLocalize after it is released, so listeners can call Translate.
 */
#include "localization/TermTable.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace platform::localization {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only; other bytes, such as UTF-8 sequences, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "zh-CN" gives "zh"; a code with no separator comes back whole, since substr takes npos as
// everything.
std::string_view PrimaryTag(std::string_view code) { return code.substr(0, code.find_first_of("-_")); }

}  // namespace

// Allocated once and never destroyed, so code that runs during process exit can still reach it.
TermTable& TermTable::Instance() {
    static TermTable* const table = new TermTable();
    return *table;
}

void TermTable::Load(std::string_view text) {
    // Parsing fills these locals first, so text that throws leaves the present table untouched.
    std::vector<Language> languages;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> terms;
    try {
        const auto doc = nlohmann::json::parse(text);
        for (const auto& l : doc.at("languages"))
            languages.push_back({l.at("name").get<std::string>(), l.value("code", std::string()), l.value("disabled", false)});
        if (const auto it = doc.find("terms"); it != doc.end())
            for (const auto& [term, byLanguage] : it->items())
                for (const auto& [language, value] : byLanguage.items()) terms[term][language] = value.get<std::string>();
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(std::string("term table: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    languages_ = std::move(languages);
    terms_ = std::move(terms);
    const Language* current = Find(current_);
    if (!current || current->Disabled) {
        // Stays empty when no language is enabled.
        current_.clear();
        for (const auto& l : languages_)
            if (!l.Disabled) {
                current_ = l.Name;
                break;
            }
    }
}

void TermTable::LoadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("term table: cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    Load(text.str());
}

void TermTable::Clear() {
    std::lock_guard lock(mutex_);
    languages_.clear();
    terms_.clear();
    current_.clear();
}

std::vector<Language> TermTable::Languages() const {
    std::lock_guard lock(mutex_);
    return languages_;
}

std::string TermTable::CurrentLanguage() const {
    std::lock_guard lock(mutex_);
    return current_;
}

// The caller holds mutex_, and the pointer is good only until languages_ changes. Exact names and
// codes are tried over the whole list first: with "en-US" listed before "en-GB", the key "en-GB"
// finds the second rather than stopping at the shared "en". Disabled languages are returned too.
const Language* TermTable::Find(std::string_view key) const {
    if (key.empty()) return nullptr;
    for (const auto& l : languages_)
        if (SameText(l.Name, key) || (!l.Code.empty() && SameText(l.Code, key))) return &l;
    for (const auto& l : languages_)
        if (!l.Code.empty() && SameText(PrimaryTag(l.Code), PrimaryTag(key))) return &l;
    return nullptr;
}

bool TermTable::SetCurrentLanguage(std::string_view nameOrCode) {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        const Language* found = Find(nameOrCode);
        if (!found || found->Disabled) return false;
        changed = current_ != found->Name;
        current_ = found->Name;
    }
    // Raised outside the lock: a listener that calls Translate takes mutex_ again and would
    // deadlock.
    if (changed) LocalizeAll();
    return true;
}

std::optional<std::string> TermTable::Translate(std::string_view term, std::string_view language) const {
    std::lock_guard lock(mutex_);
    std::string name = current_;
    if (!language.empty()) {
        const Language* found = Find(language);
        if (!found) return std::nullopt;
        name = found->Name;
    }
    const auto t = terms_.find(std::string(term));
    if (t == terms_.end()) return std::nullopt;
    const auto text = t->second.find(name);
    if (text == t->second.end() || text->second.empty()) return std::nullopt;
    return text->second;
}

void TermTable::LocalizeAll() { OnLocalize.Raise(); }

}  // namespace platform::localization
