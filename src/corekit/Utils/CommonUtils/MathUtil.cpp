/*
 * Supplies local clock readings, bit-field extraction and plane-geometry tests, none of which keep
 * state. The line, triangle and fan tests rest on one signed value, Side, and use its sign or its
 * size. The rectangle test builds on the two distance functions, and the fan test falls back on
 * the segment test for its straight edges. Touching counts as a hit in the circle tests.
 */
#include "corekit/Utils/CommonUtils/MathUtil.h"

#include <cmath>

#include "text/DateTimeOffset.h"

namespace CoreKit::Util {

namespace {

// Twice the signed area of the triangle A, B, P, so its size is the distance from the line times
// the length of AB. With y upwards it is negative to the left of A towards B: A (0,0), B (1,0), P
// (0,1) gives -1. Swapping A and B flips the sign.
float Side(float px, float py, float ax, float ay, float bx, float by) {
    return ay * bx - ax * by + (ax - bx) * py + (by - ay) * px;
}

// The offset is looked up for this very instant, so daylight saving is included. The result jumps
// when the zone or the clock changes, so differences are not reliable elapsed times.
std::int64_t LocalTicksNow() {
    const auto now = platform::DateTimeOffset::UtcNow();
    return now.ToOffset(platform::DateTimeOffset::LocalOffsetAt(now.ToUnixTimeSeconds())).Ticks();
}

}  // namespace

// Drops the fraction, while GetTimeNow rounds and counts from 1970, so the two results are not
// interchangeable.
std::int64_t MathUtil::NowMillisecond() { return LocalTicksNow() / 10000; }

std::uint64_t MathUtil::GetTimeNow() {
    const std::int64_t epoch = platform::DateTimeOffset::FromUnixTimeSeconds(0).Ticks();
    const std::int64_t ticks = LocalTicksNow() - epoch;
    // Half away from zero; the wall clock is after 1970 on any device that runs this.
    return static_cast<std::uint64_t>(ticks < 0 ? (ticks - 5000) / 10000 : (ticks + 5000) / 10000);
}

// One mask clears the bits above the field, the other those below it. For 0xAB000000 with n1 = 0
// and n2 = 8, low is 24 and the result is 0xAB. With n2 = 32 the shift is 0 and the field reaches
// the lowest bit.
std::uint32_t MathUtil::getIntegerSomeBit(std::uint32_t value, int n1, int n2) {
    const unsigned low = static_cast<unsigned>(32 - n2) & 31u;
    return (value & (0xFFFFFFFFu >> (static_cast<unsigned>(n1) & 31u)) & (0xFFFFFFFFu << low)) >> low;
}

// For 0xAB with n1 = 4 and n2 = 8 the masks leave 0xA0, and the shift by 4 gives 0xA.
std::uint32_t MathUtil::getIntegerSomeBit_FromLow(std::uint32_t value, int n1, int n2) {
    const unsigned shift = static_cast<unsigned>(n1) & 31u;
    return (value & (0xFFFFFFFFu << shift) & (0xFFFFFFFFu >> (static_cast<unsigned>(32 - n2) & 31u))) >> shift;
}

std::uint64_t MathUtil::getIntegerSomeBit64_FromLow(std::uint64_t value, int n1, int n2) {
    const unsigned shift = static_cast<unsigned>(n1) & 63u;
    return (value & (~0ull << shift) & (~0ull >> (static_cast<unsigned>(64 - n2) & 63u))) >> shift;
}

// Counts from the top bit like getIntegerSomeBit; of a field wider than 32 bits only the low 32
// survive the cast.
std::uint32_t MathUtil::getUint64SomeBit(std::uint64_t value, int n1, int n2) {
    const unsigned low = static_cast<unsigned>(64 - n2) & 63u;
    return static_cast<std::uint32_t>((value & (~0ull >> (static_cast<unsigned>(n1) & 63u)) & (~0ull << low)) >> low);
}

bool MathUtil::GetBit(std::uint32_t mask, int index) { return ((mask >> (static_cast<unsigned>(index) & 31u)) & 1u) != 0; }

void MathUtil::SetBit(std::uint32_t& mask, int index) { mask |= 1u << (static_cast<unsigned>(index) & 31u); }

float MathUtil::DistanceBetweenTwoPoints(float x1, float y1, float x2, float y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

float MathUtil::EvaluatePointToLine(float x, float y, float x1, float y1, float x2, float y2) {
    return Side(x, y, x1, y1, x2, y2);
}

// Measures to the endless line, not to the segment. The two line points must differ, or this
// divides zero by zero.
float MathUtil::DistanceFromPointToLine(float x, float y, float x1, float y1, float x2, float y2) {
    const float side = std::fabs(Side(x, y, x1, y1, x2, y2));
    return static_cast<float>(side / std::sqrt(static_cast<double>((x1 - x2) * (x1 - x2) + (y2 - y1) * (y2 - y1))));
}

// For a point strictly inside, the three values share one sign, which depends on the winding;
// comparing products makes either corner order work.
bool MathUtil::IsPointInTriangle(float x, float y, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float e1 = Side(x, y, x1, y1, x2, y2);
    const float e2 = Side(x, y, x2, y2, x3, y3);
    const float e3 = Side(x, y, x3, y3, x1, y1);
    return !(e1 * e2 < 0 || e2 * e3 < 0);
}

bool MathUtil::IsCircleIntersectLineSeg(float x, float y, float r, float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    float nx = x1, ny = y1;
    // A segment of no length is its end point (and no division by zero).
    if (length > 0) {
        // How far along the segment the centre projects, in length units. It is clamped to the
        // ends: from (0,0) to (10,0) a centre at (12,0) gives 12, so the nearest point is (10,0).
        const float t = ((x - x1) * dx + (y - y1) * dy) / length;
        if (t >= length) {
            nx = x2;
            ny = y2;
        } else if (t > 0) {
            nx = x1 + t * dx / length;
            ny = y1 + t * dy / length;
        }
    }
    return (x - nx) * (x - nx) + (y - ny) * (y - ny) <= r * r;
}

bool MathUtil::IsCircleIntersectRectangle(float x, float y, float r, float x0, float y0, float x1, float y1, float x2,
                                          float y2) {
    // The half extents. By symmetry the distances to the two centre axes are enough, whatever the
    // rotation; d1 is measured across the first axis and so pairs with h2, and d2 with h1.
    const float h2 = DistanceBetweenTwoPoints(x0, y0, x2, y2);
    const float h1 = DistanceBetweenTwoPoints(x0, y0, x1, y1);
    const float d1 = DistanceFromPointToLine(x, y, x0, y0, x1, y1);
    const float d2 = DistanceFromPointToLine(x, y, x0, y0, x2, y2);
    if (d1 > h2 + r || d2 > h1 + r) return false;
    if (d1 <= h2 || d2 <= h1) return true;
    // Only the corner region is left. With h1 = 4, h2 = 3, d1 = 6, d2 = 8 and r = 5 the corner is
    // 3 and 4 away, and 9 + 16 <= 25 is a hit.
    return (d1 - h2) * (d1 - h2) + (d2 - h1) * (d2 - h1) <= r * r;
}

bool MathUtil::IsCircleIntersectFan(float x, float y, float r, float x1, float y1, float x2, float y2, float theta) {
    const float vx = x2 - x1, vy = y2 - y1;
    const float radius = std::sqrt(vx * vx + vy * vy);
    if ((x - x1) * (x - x1) + (y - y1) * (y - y1) > (radius + r) * (radius + r)) return false;
    // The axis is turned by half the angle each way to give the ends of the two straight edges.
    const double c = std::cos(theta / 2.0), s = std::sin(theta / 2.0);
    const float e1x = static_cast<float>(x1 + (vx * c - vy * s)), e1y = static_cast<float>(y1 + (vx * s + vy * c));
    const float e2x = static_cast<float>(x1 + (vx * c + vy * s)), e2y = static_cast<float>(y1 + (vy * c - vx * s));
    // A centre between both edges hits, as the radius check has already passed. Two half-planes
    // describe the wedge only for angles up to pi.
    if (Side(x, y, x1, y1, e1x, e1y) >= 0 && Side(x, y, e2x, e2y, x1, y1) >= 0) return true;
    return IsCircleIntersectLineSeg(x, y, r, x1, y1, e1x, e1y) || IsCircleIntersectLineSeg(x, y, r, x1, y1, e2x, e2y);
}

bool MathUtil::isCollisionWithCircle(float x1, float y1, float x2, float y2, float r1, float r2) {
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy) <= r1 + r2;
}

float MathUtil::Vec2ToAngle(engine::Vector2 v) { return std::atan2(v.y, v.x) * 57.29578f; }

// Takes degrees and gives a unit vector, so a trip through Vec2ToAngle and back loses the length.
engine::Vector2 MathUtil::AngleToVec2(float angle) {
    return {std::cos(angle * 0.017453292f), std::sin(angle * 0.017453292f)};
}

}  // namespace CoreKit::Util
