#include "text/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace platform {

struct Regex::Code {
    pcre2_code* code = nullptr;
    ~Code() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, unsigned options) {
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options & IgnoreCase) flags |= PCRE2_CASELESS;
    if (options & Multiline) flags |= PCRE2_MULTILINE;
    if (options & Singleline) flags |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE offset = 0;
    auto code = std::make_shared<Code>();
    code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset,
                               nullptr);
    if (!code->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::invalid_argument("Regex: " + std::string(reinterpret_cast<const char*>(message)) + " at offset " +
                                    std::to_string(offset));
    }
    code_ = std::move(code);
}

namespace {

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

MatchData NewMatchData(const pcre2_code* code) {
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
    if (!data) throw std::bad_alloc();
    return data;
}

// One match at `start`. Unless `checked`, PCRE2 validates the subject from `start` to its end
// first, so a caller walking one subject validates it once and passes checked afterwards.
std::optional<Regex::Match> MatchAt(const pcre2_code* code, pcre2_match_data* data, std::string_view text,
                                    std::size_t start, bool checked) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                               checked ? PCRE2_NO_UTF_CHECK : 0, data, nullptr);
    if (rc < 0) return std::nullopt;  // no match, or text that is not UTF-8
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const uint32_t pairs = pcre2_get_ovector_count(data);
    Regex::Match match;
    match.groups.resize(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        match.groups[i] = {true, ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]};
    }
    return match;
}

}  // namespace

std::optional<Regex::Match> Regex::Find(std::string_view text, std::size_t start) const {
    if (start > text.size()) return std::nullopt;
    const MatchData data = NewMatchData(code_->code);
    return MatchAt(code_->code, data.get(), text, start, false);
}

bool Regex::IsMatch(std::string_view text) const { return Find(text).has_value(); }

std::vector<Regex::Match> Regex::FindAll(std::string_view text) const {
    std::vector<Match> all;
    const MatchData data = NewMatchData(code_->code);
    // The first search, from 0, validates the whole subject (text that is not UTF-8 has no
    // matches); later ones skip the check, or the walk would cost matches x length.
    std::size_t at = 0;
    bool checked = false;
    while (auto m = MatchAt(code_->code, data.get(), text, at, checked)) {
        checked = true;
        const Group whole = m->groups[0];
        all.push_back(std::move(*m));
        at = whole.index + whole.length;
        if (whole.length == 0) {
            // Step past one whole UTF-8 character after an empty match.
            if (at >= text.size()) break;
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        }
    }
    return all;
}

}  // namespace platform
