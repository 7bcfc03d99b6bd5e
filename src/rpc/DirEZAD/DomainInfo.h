#pragma once

#include <optional>
#include <string>

// One domain record of the public-DNS service, every member as the service's text form.
struct DomainInfo {
    std::optional<std::string> id;
    std::optional<std::string> url;
    std::optional<std::string> host = std::string();
    std::optional<std::string> data;
    std::optional<std::string> startTime;
    std::optional<std::string> stopTime;
    std::optional<std::string> code;

    friend bool operator==(const DomainInfo&, const DomainInfo&) = default;
};
