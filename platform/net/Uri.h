#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class UriFormatException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

enum class UriKind { RelativeOrAbsolute, Absolute, Relative };

// An absolute or relative URI reference. Scheme and host are kept in lower case, characters that
// may not appear in a URI are percent-encoded, and the scheme's default port is left out of the text.
class Uri {
public:
    Uri() = default;
    // Throws UriFormatException when `text` is not a URI of the given kind.
    explicit Uri(std::string_view text, UriKind kind = UriKind::Absolute);
    // `relative` resolved against the absolute `baseUri`; an absolute `relative` stands for itself.
    Uri(const Uri& baseUri, const Uri& relative);
    Uri(const Uri& baseUri, std::string_view relative) : Uri(baseUri, Uri(relative, UriKind::RelativeOrAbsolute)) {}

    static bool TryCreate(std::string_view text, UriKind kind, Uri& result);

    bool IsAbsoluteUri() const { return absolute_; }
    const std::string& Scheme() const { return scheme_; }
    const std::string& UserInfo() const { return userInfo_; }
    // The host as written in the URI; an IPv6 literal keeps its brackets.
    const std::string& Host() const { return host_; }
    // The explicit port, else the scheme's default (80 for http, 443 for https), else -1.
    int Port() const;
    bool IsDefaultPort() const { return port_ < 0 || port_ == DefaultPort(scheme_); }
    // host, and ":port" unless it is the scheme's default.
    std::string Authority() const;
    const std::string& AbsolutePath() const { return path_; }
    const std::string& Query() const { return query_; }  // with its leading '?', or empty
    const std::string& Fragment() const { return fragment_; }  // with its leading '#', or empty
    std::string PathAndQuery() const { return path_ + query_; }
    // The whole URI text (escaped form).
    std::string ToString() const;

    static int DefaultPort(std::string_view scheme);
    // True for "1.2.3.4" style and bracketed or bare IPv6 literals.
    static bool IsIpLiteral(std::string_view host);

    friend bool operator==(const Uri& a, const Uri& b) { return a.ToString() == b.ToString(); }

private:
    bool Parse(std::string_view text, UriKind kind, std::string& error);

    bool absolute_ = false;
    bool hasAuthority_ = false;
    std::string scheme_;
    std::string userInfo_;
    std::string host_;
    int port_ = -1;
    std::string path_;
    std::string query_;
    std::string fragment_;
};

}  // namespace platform
