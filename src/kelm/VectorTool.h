#pragma once

// Small conversions and edits of 2-D and 3-D vectors and colours, angles, rotations and compass
// snapping. Angles are degrees unless a name says radians (`pi`).

#include <array>

#include "engine/Color.h"
#include "engine/Vector.h"

namespace engine {
class Transform;
}

namespace Kelm {

namespace detail {
// The unsigned angle (0 to 180) between two vectors; 0 when the product of their lengths is
// below 1e-15 or not a number.
float UnsignedAngle(engine::Vector2 from, engine::Vector2 to);
}  // namespace detail

class VectorTool {
public:
    // Clockwise from up, in steps of 30 degrees.
    static constexpr std::array<engine::Vector2, 12> twelveDir{{
        {0, 1}, {0.5f, 0.8660254f}, {0.86602545f, 0.49999997f},
        {1, 0}, {0.8660254f, -0.5f}, {0.49999997f, -0.86602545f},
        {0, -1}, {-0.5f, -0.8660254f}, {-0.86602545f, -0.49999997f},
        {-1, 0}, {-0.8660254f, 0.5f}, {-0.49999997f, 0.86602545f},
    }};

    // Every component times `accuracy`, cut toward zero, is equal in both.
    static bool Compare(engine::Vector3 a, engine::Vector3 b, int accuracy = 10000);
    static bool Compare(engine::Vector2 a, engine::Vector2 b, int accuracy = 10000);

    static engine::Vector2 ToVector2(engine::Vector3 v) { return {v.x, v.y}; }
    static engine::Vector2 ToVector2XZ(engine::Vector3 v) { return {v.x, v.z}; }
    static engine::Vector3 ToVector3(engine::Vector2 v, float z = 0) { return {v.x, v.y, z}; }
    static engine::Vector3 ToVector3XZ(engine::Vector2 v, float y = 0) { return {v.x, y, v.y}; }

    static engine::Vector2 SetX(engine::Vector2 v, float x) { return {x, v.y}; }
    static engine::Vector2 SetY(engine::Vector2 v, float y) { return {v.x, y}; }
    static engine::Vector3 SetX(engine::Vector3 v, float x) { return {x, v.y, v.z}; }
    static engine::Vector3 SetY(engine::Vector3 v, float y) { return {v.x, y, v.z}; }
    static engine::Vector3 SetZ(engine::Vector3 v, float z) { return {v.x, v.y, z}; }

    static engine::Vector2 Offset(engine::Vector2 v, float x) { return {v.x + x, v.y + x}; }
    static engine::Vector3 Offset(engine::Vector3 v, float x) { return {v.x + x, v.y + x, v.z + x}; }
    static engine::Vector3 Offset(engine::Vector3 a, engine::Vector3 b) { return a + b; }
    static engine::Vector2 OffsetX(engine::Vector2 v, float x) { return {v.x + x, v.y}; }
    static engine::Vector2 OffsetY(engine::Vector2 v, float y) { return {v.x, v.y + y}; }
    static engine::Vector3 OffsetX(engine::Vector3 v, float x) { return {v.x + x, v.y, v.z}; }
    static engine::Vector3 OffsetY(engine::Vector3 v, float y) { return {v.x, v.y + y, v.z}; }
    static engine::Vector3 OffsetZ(engine::Vector3 v, float z) { return {v.x, v.y, v.z + z}; }

    static engine::Color SetAlpha(engine::Color color, float a) { return {color.r, color.g, color.b, a}; }
    static float ToPi(float ang) { return ang * 3.1415927f / 180; }
    static float ToAng(float pi) { return pi * 180 / 3.1415927f; }

    // Turned clockwise by `pi` radians.
    static engine::Vector2 VectorClockwiseRotate(engine::Vector2 sender, float pi);
    // 0 for a zero or non-finite vector; a cosine a rounding step past ±1 counts as ±1.
    static float AngleBetweenVectors(engine::Vector2 vector1, engine::Vector2 vector2);
    static bool IsClockwise(engine::Vector2 start, engine::Vector2 end) { return Cross(start, end) < 0; }
    // 0 to 360, measured clockwise from `start`.
    static float ClockwiseAngle(engine::Vector2 start, engine::Vector2 end);
    static float CounterClockwiseAngle(engine::Vector2 start, engine::Vector2 end);
    // `from` turned toward `to` by at most `angleLimit` degrees.
    static engine::Vector2 RotateTo(engine::Vector2 from, engine::Vector2 to, float angleLimit);
    static engine::Vector2 ToEightDir(engine::Vector2 dir);
    static engine::Vector2 ToTwelveDir(engine::Vector2 dir);
    // Point `index` of `totalCount` spread over `angelArea` degrees around `direction`, at `radius`.
    // Throws std::invalid_argument when totalCount is -1.
    static engine::Vector2 GetCirclePosition(int index, int totalCount, engine::Vector2 direction, float radius,
                                             float angelArea);
    // Packs `val` (0 to 1) into four channels of 8-bit precision each.
    static engine::Vector4 EncodeFloatRGBA(float val);
    // Sets the world rotation of `source` so that its up axis points along `direction`.
    static void LockAt2D(engine::Transform& source, engine::Vector2 direction);

private:
    static constexpr float Cross(engine::Vector2 a, engine::Vector2 b) { return a.x * b.y - a.y * b.x; }

    static constexpr std::array<engine::Vector2, 8> EightDir{{
        {0, 1}, {0.70710677f, 0.70710677f}, {1, 0}, {0.70710677f, -0.70710677f},
        {0, -1}, {-0.70710677f, -0.70710677f}, {-1, 0}, {-0.70710677f, 0.70710677f},
    }};
};

}  // namespace Kelm
