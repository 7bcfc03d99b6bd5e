#pragma once

// Cubic Bezier timing curves from (0, 0) to (1, 1): easing functions from x in [0, 1] to y, and
// the point of a cubic Bezier curve in space. Evaluation allocates nothing.

#include "engine/Vector.h"

namespace Kelm {

class Bezier {
public:
    Bezier(float p1x, float p1y, float p2x, float p2y);

    float solve(float x) const { return solve(x, 0.01f); }
    float solve(float x, float epsilon) const;

    static engine::Vector3 CalculateBezierPoint(float t, engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2,
                                                engine::Vector3 p3);

private:
    float SampleX(float t) const { return ((ax * t + bx) * t + cx) * t; }
    float SampleY(float t) const { return ((ay * t + by) * t + cy) * t; }
    float SlopeX(float t) const { return (3 * ax * t + 2 * bx) * t + cx; }
    float solveCurveX(float x, float epsilon) const;

    float ax, bx, cx, ay, by, cy;
};

// Ten named curves, each made on first use and shared for the run.
class BezierTool {
public:
    static const Bezier& easeOutSine();
    static const Bezier& easeOutQuint();
    static const Bezier& easeOutCubic();
    static const Bezier& easeInQuint();
    static const Bezier& easeInQuad();
    static const Bezier& easeInSine();
    static const Bezier& easeOutBack();
    static const Bezier& quorleBoom();
    static const Bezier& easeOutExpo();
    static const Bezier& easeInOutBack();

    static float easeOutSineEx(float x) { return easeOutSine().solve(x); }
    static float easeOutQuintEx(float x) { return easeOutQuint().solve(x); }
    static float easeOutCubicEx(float x) { return easeOutCubic().solve(x); }
    static float easeInQuintEx(float x) { return easeInQuint().solve(x); }
    static float easeInQuadEx(float x) { return easeInQuad().solve(x); }
    static float easeInSineEx(float x) { return easeInSine().solve(x); }
    static float easeOutBackEx(float x) { return easeOutBack().solve(x); }
    static float quorleBoomEx(float x) { return quorleBoom().solve(x); }
    static float easeOutExpoEx(float x) { return easeOutExpo().solve(x); }
    static float easeInOutBackEx(float x) { return easeInOutBack().solve(x); }
};

}  // namespace Kelm
