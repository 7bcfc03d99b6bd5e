/*
 * Each curve is reduced to two cubic polynomials at construction. A query then finds the parameter
 * t whose x matches the input and evaluates y there. The search starts with Newton steps and falls
 * back to bisection. CalculateBezierPoint needs no curve object and weights its four points
 * directly.
 */
#include "kelm/Bezier.h"

#include <cmath>

namespace Kelm {

namespace {

// Enough halvings to reach adjacent floats in [0, 1]; past that the bisection cannot move.
constexpr int kMaxBisections = 64;

}  // namespace

// The ends are fixed at 0 and 1, so a takes whatever makes a + b + c equal 1. For p1x 0.33 and p2x
// 0.68: cx = 0.99, bx = 1.05 - 0.99 = 0.06, ax = -0.05.
Bezier::Bezier(float p1x, float p1y, float p2x, float p2y) {
    cx = 3 * p1x;
    bx = 3 * (p2x - p1x) - cx;
    ax = 1 - cx - bx;
    cy = 3 * p1y;
    by = 3 * (p2y - p1y) - cy;
    ay = 1 - cy - by;
}

float Bezier::solve(float x, float epsilon) const { return SampleY(solveCurveX(x, epsilon)); }

// epsilon bounds the error in x, not in the resulting y.
float Bezier::solveCurveX(float x, float epsilon) const {
    float t = x;
    for (int i = 0; i < 8; ++i) {
        const float error = SampleX(t) - x;
        if (std::fabs(error) < epsilon) return t;
        const float slope = SlopeX(t);
        // A nearly flat slope would throw the next step far off, so bisection takes over.
        if (std::fabs(slope) < 1e-6f) break;
        t -= error / slope;
    }
    if (x < 0) return 0;
    if (x > 1) return 1;
    float lower = 0;
    float upper = 1;
    t = x;
    for (int i = 0; i < kMaxBisections && lower < upper; ++i) {
        const float sample = SampleX(t);
        if (std::fabs(sample - x) < epsilon) return t;
        // Halving relies on x rising with t, which holds while p1x and p2x lie in 0..1, as in the
        // named curves below.
        if (sample < x)
            lower = t;
        else
            upper = t;
        t = lower + (upper - lower) * 0.5f;
    }
    return t;
}

engine::Vector3 Bezier::CalculateBezierPoint(float t, engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2,
                                             engine::Vector3 p3) {
    const float u = 1 - t;
    const float uu = u * u;
    const float tt = t * t;
    engine::Vector3 p = uu * u * p0;
    p += 3 * uu * t * p1;
    p += 3 * u * tt * p2;
    p += tt * t * p3;
    return p;
}

// Function-local statics: one slot per curve, made on first use (thread-safe initialisation).
#define KELM_NAMED_CURVE(name, p1x, p1y, p2x, p2y) \
    const Bezier& BezierTool::name() {              \
        static const Bezier curve(p1x, p1y, p2x, p2y); \
        return curve;                               \
    }

KELM_NAMED_CURVE(easeOutSine, 0.61f, 1.0f, 0.88f, 1.0f)
KELM_NAMED_CURVE(easeOutQuint, 0.23f, 1.0f, 0.32f, 1.0f)
KELM_NAMED_CURVE(easeOutCubic, 0.33f, 1.0f, 0.68f, 1.0f)
KELM_NAMED_CURVE(easeInQuint, 0.755f, 0.05f, 0.855f, 0.06f)
KELM_NAMED_CURVE(easeInQuad, 0.55f, 0.085f, 0.68f, 0.53f)
KELM_NAMED_CURVE(easeInSine, 0.47f, 0.0f, 0.745f, 0.715f)
KELM_NAMED_CURVE(easeOutBack, 0.55f, -0.12f, 0.55f, 1.73f)
KELM_NAMED_CURVE(quorleBoom, 0.03f, 1.15f, 0.0f, 0.88f)
KELM_NAMED_CURVE(easeOutExpo, 0.19f, 1.0f, 0.22f, 1.0f)
KELM_NAMED_CURVE(easeInOutBack, 0.68f, -0.55f, 0.265f, 1.55f)

#undef KELM_NAMED_CURVE

}  // namespace Kelm
