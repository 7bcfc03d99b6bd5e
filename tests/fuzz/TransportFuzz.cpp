// libFuzzer target: what the transport decodes of a reply itself. A body under its content codings
// (gzip, deflate, both) fed in the pieces a network hands over, a block of header lines, a URI.
// Bodies stay within their bound and decode the same whichever way they are cut; stored headers
// can always be sent again; a URI's text reads back as the same URI.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "crypto/Gzip.h"
#include "net/HttpHeaders.h"
#include "net/Uri.h"

namespace {

using platform::ByteSpan;
using platform::Bytes;
using platform::Inflater;

constexpr std::size_t kLimit = 256 * 1024;

struct Decoded {
    Bytes body;
    bool failed = false;
    bool finished = false;
};

// The transport's chain: the codings undone in reverse order, the last stage's output bounded.
Decoded Decode(const std::vector<Inflater::Format>& codings, ByteSpan body, std::size_t piece) {
    std::vector<std::unique_ptr<Inflater>> stages;
    for (auto it = codings.rbegin(); it != codings.rend(); ++it) stages.push_back(std::make_unique<Inflater>(*it));
    Decoded out;
    std::function<void(std::size_t, ByteSpan)> feed = [&](std::size_t stage, ByteSpan input) {
        if (stage == stages.size()) {
            if (input.size() > kLimit - out.body.size()) throw platform::GzipError("over the bound");
            out.body.insert(out.body.end(), input.begin(), input.end());
            return;
        }
        stages[stage]->Feed(input, [&](ByteSpan next) { feed(stage + 1, next); });
    };
    try {
        for (std::size_t at = 0; at < body.size(); at += piece) feed(0, body.subspan(at, std::min(piece, body.size() - at)));
    } catch (const platform::GzipError&) {
        out.failed = true;
    }
    out.finished = true;
    for (const auto& stage : stages)
        if (stage->Started() && !stage->Finished()) out.finished = false;
    return out;
}

void Body(std::uint8_t mode, std::string_view text) {
    const ByteSpan body(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::vector<Inflater::Format> codings;
    switch (mode % 3) {
        case 0: codings = {Inflater::Format::Gzip}; break;
        case 1: codings = {Inflater::Format::Deflate}; break;
        default: codings = {Inflater::Format::Gzip, Inflater::Format::Deflate}; break;
    }
    const Decoded whole = Decode(codings, body, body.size() + 1);
    const Decoded cut = Decode(codings, body, 1 + mode / 3 % 7);
    if (whole.failed != cut.failed) abort();
    if (!whole.failed && (whole.finished != cut.finished || whole.body != cut.body)) abort();

    if (codings.size() == 1 && codings[0] == Inflater::Format::Gzip) {
        bool ok = true;
        Bytes plain;
        try {
            plain = platform::Gzip::Decompress(body, kLimit);
        } catch (const platform::GzipError&) {
            ok = false;
        }
        // The one-call reader takes what a finished stream gives, nothing from an unfinished one.
        if (ok != (!whole.failed && whole.finished && !body.empty())) abort();
        if (ok && plain != whole.body) abort();
    }
}

bool Sendable(const platform::HttpHeaders& headers) {
    for (const auto& entry : headers) {
        if (!platform::HttpHeaders::IsValidName(entry.Name)) return false;
        for (const auto& value : entry.Values)
            if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
    }
    return true;
}

// "name: value" lines, sorted as a reply's are into response and content headers, and once more as
// request headers through the checked and the unchecked call.
void Headers(std::string_view block) {
    platform::HttpResponseHeaders response;
    platform::HttpContentHeaders content;
    platform::HttpRequestHeaders request;
    platform::SharedRequestHeaders shared;
    std::size_t lines = 0;
    while (!block.empty()) {
        const auto end = block.find('\n');
        const auto line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto name = line.substr(0, colon);
        const auto value = line.substr(colon + 1);
        ++lines;
        platform::HttpHeaders& target = platform::HttpHeaders::IsContentHeader(name)
                                            ? static_cast<platform::HttpHeaders&>(content)
                                            : static_cast<platform::HttpHeaders&>(response);
        try {
            target.Add(name, value);
        } catch (const std::invalid_argument&) {
        } catch (const std::logic_error&) {
        }
        (void)target.TryAddWithoutValidation(name, value);
        try {
            request.Add(name, std::vector<std::string>{std::string(value), std::string(value)});
        } catch (const std::invalid_argument&) {
        } catch (const std::logic_error&) {
        }
        try {
            if (lines % 2) shared.Replace(name, value);
            else shared.Add(name, value);
        } catch (const std::invalid_argument&) {
        } catch (const std::logic_error&) {
        }
        try {
            content.SetContentType(value);
        } catch (const std::invalid_argument&) {
        }
        if (lines % 3 == 0) (void)response.Remove(name);
    }
    if (!Sendable(response) || !Sendable(content) || !Sendable(request) || !Sendable(*shared.Snapshot())) abort();
    if (response.Count() > lines || content.Count() > lines + 1 || request.Count() > lines) abort();
}

void Same(const platform::Uri& uri) {
    const std::string text = uri.ToString();
    platform::Uri again;
    if (!platform::Uri::TryCreate(text, platform::UriKind::RelativeOrAbsolute, again)) abort();
    if (again.ToString() != text || again.IsAbsoluteUri() != uri.IsAbsoluteUri()) abort();
    if (uri.IsAbsoluteUri()) {
        (void)uri.Port();
        (void)uri.Authority();
        (void)platform::Uri::IsIpLiteral(uri.Host());
        (void)uri.PathAndQuery();
    }
}

// Two texts split at the first NUL: a reference, resolved against a fixed base and against the first.
void Uris(std::string_view input) {
    const auto nul = input.find('\0');
    const std::string_view first = input.substr(0, nul);
    const std::string_view second = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    static const platform::Uri base("https://api.example.com:8443/v1/users/me?page=2#top");
    platform::Uri uri;
    if (!platform::Uri::TryCreate(first, platform::UriKind::RelativeOrAbsolute, uri)) return;
    Same(uri);
    platform::Uri other;
    try {
        Same(platform::Uri(base, uri));
        if (uri.IsAbsoluteUri() && platform::Uri::TryCreate(second, platform::UriKind::RelativeOrAbsolute, other))
            Same(platform::Uri(uri, other));
    } catch (const platform::UriFormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::Split(data, size, 256);
    switch (input.pick % 4) {
        case 0:
        case 1: Body(static_cast<std::uint8_t>(input.pick / 4), input.bytes); break;
        case 2: Headers(input.bytes); break;
        default: Uris(input.bytes); break;
    }
    return 0;
}
