#pragma once

// Small helpers over UI objects.

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "text/Utf16.h"
#include "ui/InputField.h"

namespace Tandelle::Services::Accounts::Utils {

class UiUtil {
public:
    // A masked password field, redrawn.
    static void SetInputFieldInvisible(platform::InputField& field) {
        field.SetContentType(platform::InputField::ContentType::Password);
        field.SetInputType(platform::InputField::InputType::Password);
        field.ForceLabelUpdate();
    }
    // A plain field, redrawn.
    static void SetInputFieldVisible(platform::InputField& field) {
        field.SetContentType(platform::InputField::ContentType::Standard);
        field.SetInputType(platform::InputField::InputType::Standard);
        field.ForceLabelUpdate();
    }
    // `text` in the field, cut to its first `length` UTF-16 units.
    static void LimitInputFieldLength(platform::InputField& field, std::string_view text, std::size_t length) {
        field.SetText(platform::Utf16Length(text) > length ? platform::Utf16Truncate(text, length) : std::string(text));
    }

    template <class T>
    static engine::Ref<T> GetOrAddComponent(engine::Transform& transform) {
        auto& object = transform.gameObject();
        if (auto existing = object.GetComponent<T>()) return existing;
        return object.AddComponent<T>();
    }
};

}  // namespace Tandelle::Services::Accounts::Utils
