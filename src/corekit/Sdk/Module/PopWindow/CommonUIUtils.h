#pragma once

// The SDK's own top-most canvas and its pop-up windows. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Object.h"
#include "ui/Canvas.h"

namespace CoreKit::Module {

class CommonUIUtils {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kSDKCanvasPath = "Prefabs/SDKCanvas";
    static constexpr const char* kPopWindowPath = "Prefabs/TD_PopWindow";
    // Over every other canvas.
    static constexpr std::int32_t kDefaultSortingOrder = 32767;

    // The live SDK canvas, or null until first needed (or once destroyed).
    static engine::Ref<platform::Canvas> SDKCanvas();

    // Makes the canvas from its template at the scene root when there is no live one, with the
    // stored sorting order. Null (logged) when the template is missing.
    static engine::Ref<platform::Canvas> GetSDKCanvas();
    // For the next canvas made; one that exists keeps its order.
    static void SetCanvasSortingOrder(std::int32_t order);
    static std::int32_t canvasSortingOrder();

    // A new window under the SDK canvas each call; a later one draws over an earlier one.
    static void ShowWindowOneButton(const std::string& title, const std::string& content, const std::string& confirmText,
                                    Callback cb);
    // Either callback may be empty.
    static void ShowWindowTwoButton(const std::string& title, const std::string& content, const std::string& confirmText,
                                    const std::string& cancelText, Callback confirmcb, Callback cancelcb);
};

}  // namespace CoreKit::Module
