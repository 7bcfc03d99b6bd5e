/*
 * Keeps one process-wide set of screen values behind a mutex and answers the static getters and
 * setters from it. Each Screen call runs one small lambda through Locked, so a single call sees a
 * consistent state, while two calls in a row, such as width() and then height(), can straddle a
 * change from another thread. The size and the orientation are linked in one direction only:
 * setting an orientation may swap the size, but setting a size leaves the orientation alone.
 */
#include "engine/Screen.h"

#include <mutex>
#include <optional>
#include <utility>

namespace engine {

namespace {

struct ScreenState {
    int width = 1920;
    int height = 1080;
    float dpi = 440;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    // Empty means the whole screen, worked out at read time so it follows later size changes. A
    // stored rectangle is not adjusted when the size changes or swaps.
    std::optional<Rect> safeArea;
    bool toPortrait = true;
    bool toPortraitUpsideDown = true;
    bool toLandscapeLeft = true;
    bool toLandscapeRight = true;
};

std::mutex g_mutex;
ScreenState g_state;

// The mutex is not recursive, so f must not call back into a Screen method. The plain auto return
// type yields a copy, never a reference into g_state that would outlive the lock.
template <class F>
auto Locked(F f) {
    std::lock_guard lock(g_mutex);
    return f(g_state);
}

// AutoRotation belongs to neither group, so SetOrientation stores it without touching the size.
bool IsLandscape(ScreenOrientation o) { return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight; }
bool IsPortrait(ScreenOrientation o) { return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown; }

}  // namespace

const char* ScreenOrientationName(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Unknown";
}

int Screen::width() { return Locked([](ScreenState& s) { return s.width; }); }
int Screen::height() { return Locked([](ScreenState& s) { return s.height; }); }
float Screen::dpi() { return Locked([](ScreenState& s) { return s.dpi; }); }
ScreenOrientation Screen::orientation() { return Locked([](ScreenState& s) { return s.orientation; }); }
Rect Screen::safeArea() {
    return Locked([](ScreenState& s) {
        return s.safeArea ? *s.safeArea : Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    });
}
bool Screen::autorotateToPortrait() { return Locked([](ScreenState& s) { return s.toPortrait; }); }
bool Screen::autorotateToPortraitUpsideDown() { return Locked([](ScreenState& s) { return s.toPortraitUpsideDown; }); }
bool Screen::autorotateToLandscapeLeft() { return Locked([](ScreenState& s) { return s.toLandscapeLeft; }); }
bool Screen::autorotateToLandscapeRight() { return Locked([](ScreenState& s) { return s.toLandscapeRight; }); }

void Screen::SetResolution(int width, int height) {
    Locked([&](ScreenState& s) {
        // Zero and negative sizes become 1, so SetResolution(0, 720) stores 1 by 720.
        s.width = width > 0 ? width : 1;
        s.height = height > 0 ? height : 1;
        return 0;
    });
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    Locked([&](ScreenState& s) {
        const bool wide = s.width > s.height;
        // Swaps only when the shape contradicts the orientation: 1920x1080 set to Portrait becomes
        // 1080x1920, and a following PortraitUpsideDown changes nothing more. A square screen is
        // left as it is.
        if ((IsLandscape(orientation) && !wide && s.width != s.height) || (IsPortrait(orientation) && wide))
            std::swap(s.width, s.height);
        s.orientation = orientation;
        return 0;
    });
}

void Screen::SetSafeArea(Rect area) { Locked([&](ScreenState& s) { return (s.safeArea = area, 0); }); }
void Screen::ClearSafeArea() { Locked([](ScreenState& s) { return (s.safeArea.reset(), 0); }); }
void Screen::SetDpi(float dpi) { Locked([&](ScreenState& s) { return (s.dpi = dpi, 0); }); }
void Screen::SetAutorotateToPortrait(bool allowed) { Locked([&](ScreenState& s) { return (s.toPortrait = allowed, 0); }); }
void Screen::SetAutorotateToPortraitUpsideDown(bool allowed) {
    Locked([&](ScreenState& s) { return (s.toPortraitUpsideDown = allowed, 0); });
}
void Screen::SetAutorotateToLandscapeLeft(bool allowed) { Locked([&](ScreenState& s) { return (s.toLandscapeLeft = allowed, 0); }); }
void Screen::SetAutorotateToLandscapeRight(bool allowed) {
    Locked([&](ScreenState& s) { return (s.toLandscapeRight = allowed, 0); });
}

void Screen::ResetForTests() { Locked([](ScreenState& s) { return (s = ScreenState(), 0); }); }

}  // namespace engine
