#pragma once

#include <string>
#include <string_view>

namespace engine {

// A named blob; text() is the bytes read as UTF-8.
class TextAsset {
public:
    TextAsset(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
    const std::string& name() const { return name_; }
    const std::string& bytes() const { return bytes_; }
    std::string_view text() const { return bytes_; }

private:
    std::string name_;
    std::string bytes_;
};

}  // namespace engine
