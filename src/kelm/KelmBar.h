#pragma once

// A bar whose filled part takes a share of its full width, and a row of bars that spreads one value
// over them.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/RichText.h"

class KelmBar : public engine::Cloneable<KelmBar> {
public:
    // Set in the scene editor.
    engine::Ref<platform::RichText> barText;
    engine::Ref<engine::RectTransform> topRt;

    // `percent` clamped to 0..1 of the full width (remembered at the first call); written only when
    // it differs by more than 0.1.
    void SetBarWidthPercent(float percent);
    void SetBarText(std::string text);
    float startTopWidth() const { return startTopWidth_; }

protected:
    void OnCloned(const engine::CloneMap& map) override {
        barText = map.Remap(barText);
        topRt = map.Remap(topRt);
    }

private:
    float startTopWidth_ = -1;
};

class KelmBarPack : public engine::Cloneable<KelmBarPack> {
public:
    // Set in the scene editor.
    std::vector<engine::Ref<KelmBar>> bars;

    // 2.5 over three bars fills the first two and half of the third.
    void SetPercent(float percent);

protected:
    void OnCloned(const engine::CloneMap& map) override {
        for (auto& bar : bars) bar = map.Remap(bar);
    }
};
