/*
 * Turns vectors, rectangles, bounds and colours into fixed-precision text, and blends or converts
 * them with values limited to 0..1. The ToString methods end in one shared formatter, which Bounds
 * reaches through the text of its two parts.
 */
#include <cstdio>

#include "engine/Bounds.h"
#include "engine/Color.h"
#include "engine/Mathf.h"
#include "engine/Rect.h"
#include "engine/Vector.h"

namespace engine {

namespace {

// Formats with fewer than four placeholders leave the trailing zeros unused, which printf permits.
// Text beyond 159 characters is cut.
std::string Fmt(const char* format, double a, double b, double c = 0, double d = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }

std::string Vector2::ToString() const { return Fmt("(%.2f, %.2f)", x, y); }
std::string Vector3::ToString() const { return Fmt("(%.2f, %.2f, %.2f)", x, y, z); }
std::string Vector4::ToString() const { return Fmt("(%.2f, %.2f, %.2f, %.2f)", x, y, z, w); }
std::string Rect::ToString() const { return Fmt("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", x, y, width, height); }
std::string Bounds::ToString() const { return "Center: " + center.ToString() + ", Extents: " + extents.ToString(); }

Color Color::Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::string Color::ToString() const { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a); }

// Each channel has its own tolerance, so equality is not transitive and does not suit hash keys.
bool operator==(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

Color32::Color32(Color c) {
    // Clamping comes first so that the rounded value fits a byte. For example, 0.5 becomes 127.5,
    // which lround takes away from zero to 128.
    auto to8 = [](float v) { return static_cast<unsigned char>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    r = to8(c.r);
    g = to8(c.g);
    b = to8(c.b);
    a = to8(c.a);
}

}  // namespace engine
