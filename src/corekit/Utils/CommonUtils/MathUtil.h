#pragma once

// Geometry on the plane and bit fields. side(P; A, B) = A.y*B.x - A.x*B.y + (A.x - B.x)*P.y +
// (B.y - A.y)*P.x tells on which side of the line AB the point P lies.

#include <cstdint>

#include "engine/Vector.h"

namespace CoreKit::Util {

class MathUtil {
public:
    static constexpr float SpringFactor = 0.2f;
    static constexpr float DampingFactor = 0.8944272f;
    static constexpr std::uint32_t cSignMask = 0x80000000u;

    // The local clock in ticks of 100 ns since the year 1, over 10000.
    static std::int64_t NowMillisecond();
    // Milliseconds from 1970-01-01 00:00 to the local wall clock (its offset included).
    static std::uint64_t GetTimeNow();

    // Bits n1 .. n2-1 counted from the most significant bit (bit 0), moved to the bottom; shift
    // counts are taken modulo the width, as the arithmetic they stand for does.
    static std::uint32_t getIntegerSomeBit(std::uint32_t value, int n1, int n2);
    // Bits n1 .. n2-1 counted from the least significant bit, moved to the bottom.
    static std::uint32_t getIntegerSomeBit_FromLow(std::uint32_t value, int n1, int n2);
    static std::uint64_t getIntegerSomeBit64_FromLow(std::uint64_t value, int n1, int n2);
    static std::uint32_t getUint64SomeBit(std::uint64_t value, int n1, int n2);
    static bool GetBit(std::uint32_t mask, int index);
    static void SetBit(std::uint32_t& mask, int index);

    static float DistanceBetweenTwoPoints(float x1, float y1, float x2, float y2);
    static float EvaluatePointToLine(float x, float y, float x1, float y1, float x2, float y2);
    static float DistanceFromPointToLine(float x, float y, float x1, float y1, float x2, float y2);
    // Points on an edge count as inside.
    static bool IsPointInTriangle(float x, float y, float x1, float y1, float x2, float y2, float x3, float y3);
    static bool IsCircleIntersectLineSeg(float x, float y, float r, float x1, float y1, float x2, float y2);
    // The rectangle by its centre (x0, y0) and the midpoints of two adjacent sides.
    static bool IsCircleIntersectRectangle(float x, float y, float r, float x0, float y0, float x1, float y1, float x2,
                                           float y2);
    // The fan by its apex (x1, y1), its axis to (x2, y2) (its length is the radius) and its full
    // opening angle in radians.
    static bool IsCircleIntersectFan(float x, float y, float r, float x1, float y1, float x2, float y2, float theta);
    static bool isCollisionWithCircle(float x1, float y1, float x2, float y2, float r1, float r2);
    // Degrees from -180 to 180.
    static float Vec2ToAngle(engine::Vector2 v);
    static engine::Vector2 AngleToVec2(float angle);
};

}  // namespace CoreKit::Util
