#pragma once

// The screen as the device reports it. Setting a portrait orientation on a landscape-sized
// screen (or the reverse) swaps width and height, as a rotating device does. The safe area is the
// whole screen until one is set.

#include "engine/Rect.h"

namespace engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

const char* ScreenOrientationName(ScreenOrientation orientation);

class Screen {
public:
    static int width();   // default 1920
    static int height();  // default 1080
    static float dpi();   // default 440
    static ScreenOrientation orientation();  // default LandscapeLeft
    static Rect safeArea();
    static bool autorotateToPortrait();
    static bool autorotateToPortraitUpsideDown();
    static bool autorotateToLandscapeLeft();
    static bool autorotateToLandscapeRight();

    static void SetResolution(int width, int height);
    static void SetOrientation(ScreenOrientation orientation);
    static void SetSafeArea(Rect area);
    static void ClearSafeArea();
    static void SetDpi(float dpi);
    static void SetAutorotateToPortrait(bool allowed);
    static void SetAutorotateToPortraitUpsideDown(bool allowed);
    static void SetAutorotateToLandscapeLeft(bool allowed);
    static void SetAutorotateToLandscapeRight(bool allowed);

    static void ResetForTests();
};

}  // namespace engine
