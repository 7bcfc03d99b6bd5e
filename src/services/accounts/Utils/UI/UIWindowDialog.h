#pragma once

// The account SDK's modal dialog: title, content, a confirm and a cancel button. Either button
// runs its callback (when there is one) and closes the dialog.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Transform.h"
#include "render/Sprite.h"
#include "services/accounts/Utils/UI/CommonUiUtil.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/TextAnchor.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class UIWindowDialog : public engine::Cloneable<UIWindowDialog> {
public:
    static constexpr std::string_view windowDialogPath = "AccountSdkPrefabs/window_dialog";

    engine::Ref<platform::Image> titleImage;
    engine::Ref<platform::Text> titleText;
    engine::Ref<platform::Text> contentText;
    CommonUiUtil::Action onConfirm;
    CommonUiUtil::Action onCancel;
    engine::Ref<platform::Button> AgreeBtn;
    engine::Ref<platform::Button> DisAgreeBtn;
    engine::Ref<platform::Image> Background;

    // A new dialog, last child of `parent`; null when the template cannot be loaded.
    static engine::Ref<UIWindowDialog> ShowDialog(const engine::Ref<engine::Transform>& parent, const std::string& title,
                                                  const std::string& content, CommonUiUtil::Action onConfirm,
                                                  CommonUiUtil::Action onCancel,
                                                  CommonUiUtil::DialogOption hideConfirmOrCancel);
    // Labelled buttons; a button with an empty label is hidden.
    static engine::Ref<UIWindowDialog> ShowNewDialog(const engine::Ref<engine::Transform>& parent,
                                                     const std::string& title, const std::string& content,
                                                     const CommonUiUtil::LabelledAction& onConfirm,
                                                     const CommonUiUtil::LabelledAction& onCancel);

    UIWindowDialog& SetTitleImage(std::shared_ptr<engine::Sprite> sprite, bool imageActive);
    UIWindowDialog& SetBackground(std::shared_ptr<engine::Sprite> sprite);
    UIWindowDialog& SetTitleActive(bool imageActive);
    UIWindowDialog& SetTitleText(const std::string& text, float lineSpace);
    UIWindowDialog& SetContentText(const std::string& text, float lineSpace);
    UIWindowDialog& SetContentAnchor(platform::TextAnchor anchor);
    UIWindowDialog& SetBgWidth(float width);

    void Confirm();
    void Cancel();

protected:
    void Awake() override { Bind(); }
    void OnCloned(const engine::CloneMap&) override { bound_ = false; }

private:
    // By paths below the root; also at the first show when the dialog's parent is inactive.
    void Bind();
    static engine::Ref<UIWindowDialog> Open(const engine::Ref<engine::Transform>& parent, const std::string& title,
                                            const std::string& content, CommonUiUtil::Action onConfirm,
                                            CommonUiUtil::Action onCancel);
    bool bound_ = false;
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
