#pragma once

// A camera with an orthographic projection onto the whole screen (Screen.h): the view spans
// 2 * orthographicSize world units vertically and aspect times that horizontally, centred on the
// camera's position, looking along its forward axis. Screen points are pixels from the bottom-left
// corner; their z is the distance in front of the camera.

#include <vector>

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Vector.h"

namespace engine {

class Camera : public Cloneable<Camera> {
public:
    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Ref<Camera> main();
    // Enabled cameras on active objects, in creation order.
    static std::vector<Ref<Camera>> allCameras();

    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    float depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height; 1 for an empty screen.
    float aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

private:
    float orthographicSize_ = 5;
    float depth_ = 0;
};

}  // namespace engine
