/*
 * Resizes a bar by measuring its full width once and taking shares of it, and feeds a row of such
 * bars their own 0..1 part of a single value.
 */
#include "kelm/KelmBar.h"

#include <algorithm>
#include <cmath>

void KelmBar::SetBarWidthPercent(float percent) {
    engine::RectTransform* rect = topRt.get();
    if (!rect) return;
    // A negative value means not measured yet. The width has to be read before the first resize,
    // or a shortened bar would count as full.
    if (startTopWidth_ < 0) startTopWidth_ = rect->rect().width;
    const float target = std::clamp(percent, 0.0f, 1.0f) * startTopWidth_;
    if (std::fabs(rect->rect().width - target) > 0.1f)
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, target);
}

void KelmBar::SetBarText(std::string text) {
    if (platform::RichText* label = barText.get()) label->SetText(std::move(text));
}

void KelmBarPack::SetPercent(float percent) {
    const float p = std::clamp(percent, 0.0f, static_cast<float>(bars.size()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const float at = static_cast<float>(i);
        // At p = 1 exactly, bar 0 takes the middle branch and still gets 1 - 0 = 1, and bar 1 gets
        // 0.
        const float value = p > at + 1 ? 1.0f : (p > at ? p - at : 0.0f);
        if (KelmBar* bar = bars[i].get()) bar->SetBarWidthPercent(value);
    }
}
