#pragma once

#include <string>

namespace platform {

// A proxy server, "http://host:port" (a scheme-less "host:port" means http).
class WebProxy {
public:
    explicit WebProxy(std::string address) : address_(std::move(address)) {}
    const std::string& Address() const { return address_; }

private:
    std::string address_;
};

}  // namespace platform
