#pragma once

// Regular expressions over UTF-8 text with the semantics the system's patterns are written for:
// "\w", "\d" and "\s" are Unicode-aware, "." stops at a line feed unless Singleline, "$" also
// matches before a final line feed, and lookahead and lazy quantifiers work. A pattern that does
// not compile throws std::invalid_argument. Text that is not valid UTF-8 never matches. A
// compiled Regex is immutable and may be shared between threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Regex {
public:
    enum Options : unsigned { None = 0, IgnoreCase = 1, Multiline = 2, Singleline = 4 };

    explicit Regex(std::string_view pattern, unsigned options = None);

    struct Group {
        bool matched = false;
        std::size_t index = 0;   // byte offset into the subject
        std::size_t length = 0;  // in bytes
    };
    struct Match {
        std::vector<Group> groups;  // [0] is the whole match
    };

    bool IsMatch(std::string_view text) const;
    // The first match at or after byte `start`; nullopt when none. Each call validates the text
    // from `start` on: walk all matches of one text with FindAll.
    std::optional<Match> Find(std::string_view text, std::size_t start = 0) const;
    // Every non-overlapping match, left to right; the text is validated once.
    std::vector<Match> FindAll(std::string_view text) const;

private:
    struct Code;
    std::shared_ptr<const Code> code_;
};

}  // namespace platform
