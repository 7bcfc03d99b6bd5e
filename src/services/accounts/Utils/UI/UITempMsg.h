#pragma once

// The toast: slides in from its template position, stays for a while (real time), slides back
// and goes away.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "ui/Text.h"

namespace Tandelle::Services::Accounts::Utils::UI {

class UITempMsg : public engine::Cloneable<UITempMsg> {
public:
    static constexpr std::string_view tempMsgPath = "AccountSdkPrefabs/temp_message";

    engine::Ref<platform::Text> text;

    // A new toast, last child of `canvas`, for `seconds` real-time seconds. No canvas, nothing.
    static void ShowTmpMsg(const engine::Ref<engine::Transform>& canvas, const std::string& msg, float seconds);
    // Sets the text and starts the slide.
    void ShowMsg(const std::string& msg, float seconds);

    // Where the slide in ends: 0, or below a portrait screen's top inset.
    static float SlideInTarget();

protected:
    void OnCloned(const engine::CloneMap& map) override { text = map.Remap(text); }

private:
    engine::Routine Slide(float seconds);
    engine::Routine MoveTo(float target);
};

}  // namespace Tandelle::Services::Accounts::Utils::UI
