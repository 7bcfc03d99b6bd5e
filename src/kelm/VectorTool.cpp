/*
 * Computes angles, rotations, direction snapping, tolerant comparison and float packing for
 * vectors, without keeping any state. The signed results combine an unsigned angle, taken from the
 * arc cosine, with the sign of the cross product, which tells on which side the second vector
 * lies. Snapping and turning build on those angles, and both rotating helpers go through the same
 * clockwise rotation.
 */
#include "kelm/VectorTool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Transform.h"

namespace Kelm {

namespace {

constexpr float kRadToDeg = 57.29578f;

// Cut toward zero in double, so a large product cannot overflow an integer.
bool SameCut(float a, float b, int accuracy) {
    // With accuracy 10000, 0.12341 and 0.12349 both cut to 1234 and match, while 0.12349 and
    // 0.12351 give 1234 and 1235 and differ. NaN matches nothing, not even itself.
    return std::trunc(static_cast<double>(a * static_cast<float>(accuracy))) ==
           std::trunc(static_cast<double>(b * static_cast<float>(accuracy)));
}

}  // namespace

float detail::UnsignedAngle(engine::Vector2 from, engine::Vector2 to) {
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // Written as a negated >= so that a NaN denominator is caught as well.
    if (!(denominator >= 1e-15f) || !std::isfinite(denominator)) return 0;
    // Rounding can push the cosine just past ±1, where acos would give NaN.
    const float dot = std::clamp(engine::Vector2::Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::isfinite(dot) ? std::acos(dot) * kRadToDeg : 0;
}

bool VectorTool::Compare(engine::Vector3 a, engine::Vector3 b, int accuracy) {
    return SameCut(a.x, b.x, accuracy) && SameCut(a.y, b.y, accuracy) && SameCut(a.z, b.z, accuracy);
}

bool VectorTool::Compare(engine::Vector2 a, engine::Vector2 b, int accuracy) {
    return SameCut(a.x, b.x, accuracy) && SameCut(a.y, b.y, accuracy);
}

engine::Vector2 VectorTool::VectorClockwiseRotate(engine::Vector2 sender, float pi) {
    const float c = std::cos(pi);
    const float s = std::sin(pi);
    // A quarter turn takes up (0, 1) to about (1, 0), which is right.
    return {sender.x * c + sender.y * s, sender.y * c - sender.x * s};
}

float VectorTool::AngleBetweenVectors(engine::Vector2 vector1, engine::Vector2 vector2) {
    float c = engine::Vector2::Dot(vector1, vector2) / (vector1.magnitude() * vector2.magnitude());
    // A zero-length vector makes the division 0 / 0, which arrives here as NaN.
    if (std::isnan(c)) return 0;
    // Anti-parallel vectors can give -1.0000001; only a real miss (a zero-length underflow) is refused.
    if (std::fabs(c) > 1 + 1e-5f) return 0;
    c = std::clamp(c, -1.0f, 1.0f);
    return std::acos(c) * 180 / 3.1415927f;
}

float VectorTool::ClockwiseAngle(engine::Vector2 start, engine::Vector2 end) {
    const float b = detail::UnsignedAngle(start, end);
    // A positive cross product puts `end` on the counter-clockwise side, so the short angle is the
    // wrong way round: up to left is 90 unsigned and 270 clockwise.
    return Cross(start, end) > 0 ? 360 - b : b;
}

float VectorTool::CounterClockwiseAngle(engine::Vector2 start, engine::Vector2 end) {
    const float b = detail::UnsignedAngle(start, end);
    return Cross(start, end) < 0 ? 360 - b : b;
}

engine::Vector2 VectorTool::RotateTo(engine::Vector2 from, engine::Vector2 to, float angleLimit) {
    const float angle = AngleBetweenVectors(to, from);
    if (angle == 0) return from;
    // The smaller of limit and angle keeps the turn from passing `to`. For exactly opposite
    // vectors the cross product is 0 and the turn goes counter-clockwise.
    const float turn = ToPi(std::min(angleLimit, angle));
    return VectorClockwiseRotate(from, Cross(from, to) < 0 ? turn : -turn);
}

engine::Vector2 VectorTool::ToEightDir(engine::Vector2 dir) {
    // Adding half a sector centres each direction in its range: 30 degrees gives 52.5 / 45, index
    // 1. The modulo brings the last half sector back to up: 350 gives 372.5 / 45, index 8, then 0.
    const int k = static_cast<int>((ClockwiseAngle(engine::Vector2::up(), dir) + 22.5f) / 45) % 8;
    return EightDir[static_cast<std::size_t>(k)];
}

engine::Vector2 VectorTool::ToTwelveDir(engine::Vector2 dir) {
    // The same rounding with sectors of 30 degrees: 350 becomes 365 / 30, index 12, then 0.
    const int k = static_cast<int>((ClockwiseAngle(engine::Vector2::up(), dir) + 15) / 30) % 12;
    return twelveDir[static_cast<std::size_t>(k)];
}

engine::Vector2 VectorTool::GetCirclePosition(int index, int totalCount, engine::Vector2 direction, float radius,
                                              float angelArea) {
    if (totalCount == -1) throw std::invalid_argument("totalCount must not be -1");
    // The arc is cut into totalCount + 1 gaps, so no point sits on its ends. Three points over 120
    // degrees land at -30, 0 and 30.
    const float degrees = angelArea / static_cast<float>(totalCount + 1) * static_cast<float>(index + 1) - angelArea * 0.5f;
    // Counter-clockwise is a negative clockwise turn.
    return VectorClockwiseRotate(direction, -ToPi(degrees)).normalized() * radius;
}

engine::Vector4 VectorTool::EncodeFloatRGBA(float val) {
    engine::Vector4 e(val, 255 * val, 65025 * val, 16581375 * val);
    auto fraction = [](float v) { return v - std::trunc(v); };
    e = {fraction(e.x), fraction(e.y), fraction(e.z), fraction(e.w)};
    constexpr float kStep = 0.003921569f;
    // Each channel gives up the part that the next one stores at 255 times the scale, so that part
    // is not counted twice. For 0.5 every fraction is 0.5 and every channel becomes about 0.498.
    return {e.x - e.y * kStep, e.y - e.z * kStep, e.z - e.w * kStep, e.w - e.w * kStep};
}

void VectorTool::LockAt2D(engine::Transform& source, engine::Vector2 direction) {
    const engine::Vector2 up = engine::Vector2::up();
    const engine::Vector2 target = direction.normalized();
    const float angle = detail::UnsignedAngle(up, target);
    // The unsigned angle gets its sign here: a direction to the left gives +90 about z, one to the
    // right -90.
    source.SetEulerAngles({0, 0, Cross(up, target) >= 0 ? angle : -angle});
}

}  // namespace Kelm
