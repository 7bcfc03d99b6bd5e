#pragma once

// Small helpers over UI objects, and the account SDK's loading window and dialogs.

#include <string>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "text/Utf16.h"
#include "ui/InputField.h"

namespace Tandelle::Services::Accounts::Utils {

namespace UI {
class UIWindowDialog;
}

class UiUtil {
public:
    static constexpr std::string_view uiLoadingPath = "AccountSdkPrefabs/ui_loading";
    static constexpr std::string_view uiLoadingName = "ui_loading";

    // One loading window per parent: a second call re-arms the first one's timer with
    // `destroyTime` seconds (negative: until HideLoadingWindow). No parent, nothing.
    static void ShowLoadingWindow(const engine::Ref<engine::Transform>& parent, float destroyTime);
    static void HideLoadingWindow(const engine::Ref<engine::Transform>& parent);
    static engine::Ref<UI::UIWindowDialog> ShowDialogWindow(const engine::Ref<engine::Transform>& parent,
                                                            const std::string& title, const std::string& content,
                                                            CommonUiUtil::Action onConfirm,
                                                            CommonUiUtil::Action onCancel,
                                                            CommonUiUtil::DialogOption hideConfirmOrCancel);
    static engine::Ref<UI::UIWindowDialog> ShowDialogWindow(const engine::Ref<engine::Transform>& parent,
                                                            const std::string& title, const std::string& content,
                                                            const CommonUiUtil::LabelledAction& onConfirm,
                                                            const CommonUiUtil::LabelledAction& onCancel);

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
