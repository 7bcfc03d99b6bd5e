#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "ui/Canvas.h"

namespace uitest {

// An 800 x 600 screen with one overlay canvas: canvas units are screen pixels, origin at the
// centre, so a screen point is (400 + x, 300 + y) for a canvas point (x, y).
class UiTest : public ::testing::Test {
protected:
    UiTest() {
        engine::Screen::SetResolution(800, 600);
        canvasRect = engine::RectTransform::Create("Canvas");
        canvas = canvasRect->gameObject().AddComponent<platform::Canvas>();
        platform::Canvas::ForceUpdateCanvases();
    }

    engine::Ref<engine::RectTransform> Child(const std::string& name, engine::Transform* parent, engine::Vector2 size) {
        auto rt = engine::RectTransform::Create(name, parent ? parent : canvasRect.get());
        rt->SetSizeDelta(size);
        return rt;
    }

    engine::EngineResetScope scope;
    engine::Ref<engine::RectTransform> canvasRect;
    engine::Ref<platform::Canvas> canvas;
};

}  // namespace uitest
