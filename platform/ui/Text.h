#pragma once

// A text control: the text it shows.

#include <string>
#include <utility>

#include "engine/Component.h"

namespace platform {

class Text : public engine::Cloneable<Text> {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace platform
