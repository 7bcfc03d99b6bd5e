/*
 * Parses, normalises, resolves and prints URI references. Parse cuts the text from left to right
 * into scheme, authority, path, query and fragment, escaping and lower-casing as it goes; the text
 * constructor and TryCreate both go through it. The two-Uri constructor combines parts that Parse
 * has already normalised, and ToString puts the parts back together, which is also what equality
 * compares. The query keeps its leading '?' and the fragment its '#', so they are simply appended.
 */
#include "net/Uri.h"

#include <arpa/inet.h>

#include <cctype>

#include "text/Ascii.h"

namespace platform {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

// Every byte that may not stand in a path, query or fragment; valid escapes stay.
std::string Escape(std::string_view s) { return PercentEncode(s, "!$&'()*+,;=:@/?", true); }

// Resolves "." and ".." by moving segments from the path to the output. For "/a/b/../c" the output
// grows to "/a/b", then "/../c" becomes "/c" and "/b" is cut off, giving "/a/c". Each pass
// shortens the rest, so the loop ends.
std::string RemoveDotSegments(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        if (path.starts_with("../")) path.remove_prefix(3);
        else if (path.starts_with("./")) path.remove_prefix(2);
        else if (path.starts_with("/./")) path.remove_prefix(2);
        else if (path == "/.") path = "/";
        else if (path.starts_with("/../") || path == "/..") {
            // A closing "/.." leaves "/", so the result keeps its trailing slash. At the root
            // nothing is left to cut, and the extra ".." vanishes.
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            // The search skips a leading slash, so a segment carries the slash before it and not
            // the one after.
            const auto next = path.find('/', path[0] == '/' ? 1 : 0);
            const auto segment = path.substr(0, next);
            out += segment;
            path.remove_prefix(segment.size());
        }
    }
    return out;
}

std::string Rooted(const std::string& path) {
    std::string out(1, '/');
    out += path;
    return out;
}

// An escape counts only with two hex digits after the '%'. An empty host passes; Parse refuses it
// for http and https.
bool ValidRegName(std::string_view host) {
    for (size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        if (IsUnreserved(c) || IsSubDelim(c)) continue;
        if (c == '%' && i + 2 < host.size() && IsHex(host[i + 1]) && IsHex(host[i + 2])) continue;
        return false;
    }
    return true;
}

}  // namespace

int Uri::DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return -1;
}

// Brackets are dropped because inet_pton does not take them, and the copy supplies the terminating
// zero it needs. The 16 bytes hold an IPv6 address, the larger of the two.
bool Uri::IsIpLiteral(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 63) return false;
    const std::string text(host);
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

Uri::Uri(std::string_view text, UriKind kind) {
    std::string error;
    if (!Parse(text, kind, error)) throw UriFormatException(error);
}

// Works on a local Uri, so a failed parse leaves the caller's object untouched.
bool Uri::TryCreate(std::string_view text, UriKind kind, Uri& result) {
    Uri uri;
    std::string error;
    if (!uri.Parse(text, kind, error)) return false;
    result = std::move(uri);
    return true;
}

// Returns false with the error text set on failure, when the members may be half filled; the
// callers then discard the object.
bool Uri::Parse(std::string_view text, UriKind kind, std::string& error) {
    static const std::string kUndetermined = "Invalid URI: The format of the URI could not be determined.";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);

    // scheme ":" when the first ':' comes before any '/', '?' or '#' and the name is well formed
    const auto colon = text.find(':');
    const auto delimiter = text.find_first_of("/?#");
    // In "a/b:c" the slash comes first, so the colon belongs to the path and the text stays
    // relative.
    if (colon != std::string_view::npos && colon > 0 && (delimiter == std::string_view::npos || colon < delimiter) &&
        IsAlpha(text[0])) {
        bool valid = true;
        for (char c : text.substr(0, colon))
            valid = valid && (IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.');
        if (valid) {
            scheme_ = AsciiToLower(text.substr(0, colon));
            absolute_ = true;
            text.remove_prefix(colon + 1);
        }
    }
    if (absolute_ && kind == UriKind::Relative) return error = "Invalid URI: A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.", false;
    if (!absolute_ && kind == UriKind::Absolute) return error = kUndetermined, false;

    if (text.starts_with("//")) {
        hasAuthority_ = true;
        text.remove_prefix(2);
        // With no delimiter this is npos, and substr takes the whole rest as the authority.
        const auto end = text.find_first_of("/?#");
        std::string_view authority = text.substr(0, end);
        text.remove_prefix(authority.size());
        // The last '@' separates, so one inside the user info does not end up in the host.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            userInfo_ = Escape(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view port;
        // Brackets must be handled first, since an IPv6 literal holds colons that the port search
        // would take for its own.
        if (authority.starts_with('[')) {
            const auto close = authority.find(']');
            if (close == std::string_view::npos) return error = "Invalid URI: The hostname could not be parsed.", false;
            host_ = AsciiToLower(authority.substr(0, close + 1));
            if (!IsIpLiteral(host_)) return error = "Invalid URI: The hostname could not be parsed.", false;
            const auto rest = authority.substr(close + 1);
            if (!rest.empty() && rest[0] != ':') return error = "Invalid URI: The hostname could not be parsed.", false;
            if (!rest.empty()) port = rest.substr(1);
        } else {
            // An unbracketed "::1" splits at its last colon, and the ':' left in the host fails
            // ValidRegName.
            const auto portColon = authority.rfind(':');
            host_ = AsciiToLower(authority.substr(0, portColon));
            if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
            if (!ValidRegName(host_)) return error = "Invalid URI: The hostname could not be parsed.", false;
        }
        // "host:" with nothing after the colon leaves port_ at -1, which means the scheme's
        // default.
        if (!port.empty()) {
            // Five digits reach at most 99999, so the sum cannot overflow; the range is checked
            // after the loop.
            if (port.size() > 5) return error = "Invalid URI: Invalid port specified.", false;
            int value = 0;
            for (char c : port) {
                if (!IsDigit(c)) return error = "Invalid URI: Invalid port specified.", false;
                value = value * 10 + (c - '0');
            }
            if (value > 65535) return error = "Invalid URI: Invalid port specified.", false;
            port_ = value;
        }
    }
    if (absolute_ && (scheme_ == "http" || scheme_ == "https")) {
        if (!hasAuthority_) return error = kUndetermined, false;
        if (host_.empty()) return error = "Invalid URI: The hostname could not be parsed.", false;
    }

    const auto queryAt = text.find_first_of("?#");
    path_ = Escape(text.substr(0, queryAt));
    // The position may be npos, which remove_prefix must not get; min turns it into the whole
    // rest.
    text.remove_prefix(std::min(text.size(), queryAt));
    if (text.starts_with('?')) {
        const auto hash = text.find('#');
        query_ = Escape(text.substr(0, hash));
        text.remove_prefix(std::min(text.size(), hash));
    }
    if (text.starts_with('#')) {
        fragment_.assign(1, '#');
        fragment_ += Escape(text.substr(1));
    }

    // Relative references keep their dot segments, since those can be resolved only once a base
    // path is known.
    if (absolute_ && hasAuthority_) {
        path_ = RemoveDotSegments(path_);
        if (path_.empty() || path_[0] != '/') path_ = Rooted(path_);
    }
    return true;
}

// Takes the scheme from the base, then authority, path and query from the reference as far as it
// supplies them; the fragment comes from the reference alone.
Uri::Uri(const Uri& baseUri, const Uri& relative) {
    if (!baseUri.absolute_) throw UriFormatException("This operation is not supported for a relative URI.");
    if (relative.absolute_) {
        *this = relative;
        return;
    }
    absolute_ = true;
    scheme_ = baseUri.scheme_;
    fragment_ = relative.fragment_;
    if (relative.hasAuthority_) {
        hasAuthority_ = true;
        userInfo_ = relative.userInfo_;
        host_ = relative.host_;
        port_ = relative.port_;
        path_ = RemoveDotSegments(relative.path_);
        query_ = relative.query_;
        // "//", "///x" or "//:80/x" under an http(s) base would name no server: a URI its own text
        // cannot be read back as.
        if (host_.empty() && (scheme_ == "http" || scheme_ == "https"))
            throw UriFormatException("Invalid URI: The hostname could not be parsed.");
    } else {
        hasAuthority_ = baseUri.hasAuthority_;
        userInfo_ = baseUri.userInfo_;
        host_ = baseUri.host_;
        port_ = baseUri.port_;
        if (relative.path_.empty()) {
            path_ = baseUri.path_;
            // An empty reference keeps the base's query, while "?y" replaces it.
            query_ = relative.query_.empty() ? baseUri.query_ : relative.query_;
        } else {
            if (relative.path_[0] == '/') {
                path_ = RemoveDotSegments(relative.path_);
            } else {
                // Replaces what follows the base's last slash: "/a/b" with "c" gives "/a/c".
                const auto slash = baseUri.path_.rfind('/');
                const std::string merged =
                    (slash == std::string::npos ? std::string("/") : baseUri.path_.substr(0, slash + 1)) + relative.path_;
                path_ = RemoveDotSegments(merged);
            }
            query_ = relative.query_;
        }
    }
    if (hasAuthority_ && (path_.empty() || path_[0] != '/')) path_ = Rooted(path_);
    // Without an authority a path of "//x" would read back as the host "x".
    if (!hasAuthority_ && path_.starts_with("//")) path_.insert(0, "/.");
}

int Uri::Port() const { return port_ >= 0 ? port_ : DefaultPort(scheme_); }

// For http and host "h", port 80 gives "h" and port 8080 gives "h:8080".
std::string Uri::Authority() const {
    if (IsDefaultPort()) return host_;
    return host_ + ":" + std::to_string(port_);
}

// An explicit default port is dropped, so two URIs that differ only in that compare equal.
std::string Uri::ToString() const {
    std::string out;
    if (absolute_) out = scheme_ + ":";
    if (hasAuthority_) {
        out += "//";
        if (!userInfo_.empty()) out += userInfo_ + "@";
        out += Authority();
    }
    out += path_;
    out += query_;
    out += fragment_;
    return out;
}

}  // namespace platform
