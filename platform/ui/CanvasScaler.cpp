/*
 * Turns the screen size and the scaler's settings into one scale factor, computed afresh on each
 * call.
 */
#include "ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/Screen.h"

namespace platform {

float CanvasScaler::ComputeScaleFactor() const {
    if (mode_ == ScaleMode::ConstantPixelSize) return scaleFactor_;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (!(referenceResolution_.x > 0) || !(referenceResolution_.y > 0) || !(w > 0) || !(h > 0)) return 1;
    const float sx = w / referenceResolution_.x;
    const float sy = h / referenceResolution_.y;
    switch (matchMode_) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    const float t = std::clamp(match_, 0.0f, 1.0f);
    // Averaging logarithms makes doubling and halving cancel: ratios 2 and 0.5 at t = 0.5 give 1,
    // where a plain average would give 1.25.
    return std::exp2(std::log2(sx) * (1 - t) + std::log2(sy) * t);
}

}  // namespace platform
