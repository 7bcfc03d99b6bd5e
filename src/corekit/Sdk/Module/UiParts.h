#pragma once

// Finding the named parts of a view built from a template, and filling them.

#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "ui/Text.h"

namespace CoreKit::Module {

// The component T on the descendant at `path` ("content/Text"); null when either is missing.
template <class T>
engine::Ref<T> FindPart(const engine::Transform& root, std::string_view path) {
    engine::Transform* node = root.Find(path);
    return node ? node->gameObject().GetComponent<T>() : engine::Ref<T>();
}

inline void SetPartText(const engine::Ref<platform::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

}  // namespace CoreKit::Module
