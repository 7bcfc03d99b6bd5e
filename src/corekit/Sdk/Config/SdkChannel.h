/*
 * Wraps a channel name so that it can be compared and hashed without regard to case: "Web" and
 * "web" are equal and both hash as "web".
 */
#pragma once

#include <string>
#include <string_view>

#include "text/Utf16.h"

namespace CoreKit::Config {

// A channel name whose identity ignores case.
class SdkChannel {
public:
    // lowerName_ is built from Name, not from the moved-from parameter; this relies on Name being
    // declared first, since members are initialised in declaration order.
    explicit SdkChannel(std::string name) : Name(std::move(name)), lowerName_(platform::AsciiToLower(Name)) {}

    std::string Name;

    friend bool operator==(const SdkChannel& a, const SdkChannel& b) { return a.lowerName_ == b.lowerName_; }
    std::size_t Hash() const { return std::hash<std::string>()(lowerName_); }

private:
    std::string lowerName_;
};

}  // namespace CoreKit::Config

template <>
struct std::hash<CoreKit::Config::SdkChannel> {
    std::size_t operator()(const CoreKit::Config::SdkChannel& channel) const { return channel.Hash(); }
};
