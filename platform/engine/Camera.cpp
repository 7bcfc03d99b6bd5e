/*
 * Finds cameras afresh on each call and converts points between world and screen. Both conversions
 * pass through the camera's local space and a -1 to 1 range across the view, and they undo each
 * other while the orthographic size and the screen are non-zero.
 */
#include "engine/Camera.h"

#include "engine/GameObject.h"
#include "engine/Quaternion.h"
#include "engine/Screen.h"
#include "engine/Transform.h"

namespace engine {

std::vector<Ref<Camera>> Camera::allCameras() {
    std::vector<Ref<Camera>> out;
    for (auto& camera : Object::FindObjectsOfType<Camera>())
        if (camera->isActiveAndEnabled()) out.push_back(camera);
    return out;
}

Ref<Camera> Camera::main() {
    for (auto& camera : allCameras())
        if (camera->CompareTag("MainCamera")) return camera;
    return {};
}

Rect Camera::pixelRect() const { return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())); }
int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

float Camera::aspect() const {
    const int h = Screen::height();
    return h > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    // The offset is taken before the inverse rotation, so the camera sits at the local origin.
    const Vector3 local = Quaternion::Inverse(transform().rotation()) * (world - transform().position());
    const float halfH = orthographicSize_;
    const float halfW = orthographicSize_ * aspect();
    // A zero size maps everything onto the screen's centre rather than to infinity.
    const float nx = halfW != 0 ? local.x / halfW : 0.0f;
    const float ny = halfH != 0 ? local.y / halfH : 0.0f;
    // With size 5 on a 200 by 100 screen the half width is 10, so local x 5 gives nx 0.5 and pixel
    // 150.
    return {(nx + 1) * 0.5f * static_cast<float>(pixelWidth()), (ny + 1) * 0.5f * static_cast<float>(pixelHeight()), local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const float w = static_cast<float>(pixelWidth());
    const float h = static_cast<float>(pixelHeight());
    const float nx = w > 0 ? screen.x / w * 2 - 1 : 0.0f;
    const float ny = h > 0 ? screen.y / h * 2 - 1 : 0.0f;
    const Vector3 local{nx * orthographicSize_ * aspect(), ny * orthographicSize_, screen.z};
    // Rotates first and then moves, the reverse of WorldToScreenPoint.
    return transform().position() + transform().rotation() * local;
}

}  // namespace engine
