// The scene, screen and pointer half of OtherTool.

#include <cmath>
#include <map>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"
#include "kelm/OtherTool.h"
#include "kelm/VectorTool.h"
#include "text/Format.h"
#include "ui/Canvas.h"

namespace Kelm {

namespace {

using engine::Vector2;

float Angle(Vector2 a, Vector2 b) { return detail::UnsignedAngle(a, b); }

float CheckedScaleFactor(const platform::Canvas& canvas) {
    const float factor = canvas.scaleFactor();
    if (factor == 0 || !std::isfinite(factor)) throw std::invalid_argument("canvas scale factor is 0 or not finite");
    return factor;
}

// Last input per tag; cleared with the engine, so each test starts empty.
std::map<OtherTool::SmoothDynamicValueTag, float>& lastInputDictionary() {
    // The map is made once and never deleted, so it outlives other statics. The hook reaches it
    // through this function because the map does not exist yet when the hook is registered.
    static auto* map = [] {
        engine::Engine::AddResetHook("kelm.smoothdynamicvalue", [] { lastInputDictionary().clear(); });
        return new std::map<OtherTool::SmoothDynamicValueTag, float>();
    }();
    return *map;
}

// Returns one line more than there are '\n': an empty text gives one empty line, and a text ending
// in '\n' ends with an empty one. A '\r' stays part of its line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Prints lines start to end and highlights x to y, all counted from 0 and inclusive. Lines past
// the end of the text are left out, so the block of the shorter text may be empty.
std::string DiffBlock(const std::vector<std::string>& lines, long long start, long long end, long long x, long long y,
                      const char* highlightEnd) {
    std::string block;
    for (long long i = std::max(start, 0LL); i <= end && i < static_cast<long long>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (i < x || i > y)
            block += line + " \n";
        else
            block += "<color=yellow>" + line + highlightEnd;
    }
    return block;
}

}  // namespace

std::string OtherTool::GetPath(const engine::Transform* tr) {
    if (tr == nullptr) return {};
    if (tr->parent() == nullptr) return tr->gameObject().name();
    return GetPath(tr->parent()) + "/" + tr->gameObject().name();
}

void OtherTool::CopyFrom(engine::Transform& sender, const engine::Transform& source) {
    // The parent comes first: keeping the world placement rewrites the local values, which would
    // undo the copies below.
    sender.SetParent(source.parent(), true);
    sender.SetLocalPosition(source.localPosition());
    sender.SetLocalRotation(source.localRotation());
    sender.SetLocalScale(source.localScale());
}

void OtherTool::ResetToLocalDefaultTransform(engine::Transform& transform) {
    transform.SetLocalPosition(engine::Vector3::zero());
    ResetScaleAngles(transform);
}

void OtherTool::ResetScaleAngles(engine::Transform& transform) {
    transform.SetLocalScale(engine::Vector3::one());
    transform.SetLocalEulerAngles(engine::Vector3::zero());
}

void OtherTool::DestroyAllChild(engine::Transform& transform) {
    for (const auto& child : transform.children())
        if (child) engine::Object::Destroy(&child->gameObject());
}

void OtherTool::DestroyAllChildImmediate(engine::Transform& transform) {
    // A snapshot: walking the live list while it shrinks would skip every other child.
    for (const auto& child : transform.children())
        if (child) engine::Object::DestroyImmediate(&child->gameObject());
}

engine::Ref<engine::Transform> OtherTool::AddChild(engine::Transform& parent, std::string name) {
    engine::Ref<engine::GameObject> object = engine::GameObject::Create(std::move(name));
    engine::Transform& transform = object->transform();
    // Keeping the world placement can leave local values that offset the parent's transform; the
    // reset has to follow, to put the child at the parent's origin with no rotation and scale 1.
    transform.SetParent(&parent, true);
    ResetToLocalDefaultTransform(transform);
    return engine::Ref<engine::Transform>(&transform);
}

engine::Rect OtherTool::GetScreenSpaceRect(const engine::RectTransform& rectTransform) {
    const auto corners = rectTransform.GetWorldCorners();
    const engine::Vector3 size = corners[2] - corners[0];
    return {corners[0].x, corners[0].y, size.x, size.y};
}

engine::Vector2 OtherTool::UIPositionToScreenPoint(const engine::RectTransform& rectTransform,
                                                   const platform::Canvas& canvas) {
    const float factor = CheckedScaleFactor(canvas);
    const engine::Rect pixels = canvas.pixelRect();
    // The local position is turned into pixels and shifted by half the canvas, so it has to be
    // measured from the canvas centre. With factor 2 and 1920 × 1080 pixels, (100, 50) becomes
    // (200 + 960, 100 + 540) = (1160, 640).
    return VectorTool::ToVector2(rectTransform.localPosition()) * factor +
           engine::Vector2(pixels.width * 0.5f, pixels.height * 0.5f);
}

engine::Vector2 OtherTool::ScreenPointToUIPosition(const platform::Canvas& canvas, engine::Vector2 screenPoint) {
    // There is no half-canvas shift here, so this does not invert UIPositionToScreenPoint: with
    // factor 2, (1160, 640) becomes (580, 320).
    return screenPoint / CheckedScaleFactor(canvas);
}

std::optional<engine::Touch> OtherTool::GetTouchWithFingerId(int fingerId) {
    const int count = engine::Input::touchCount();
    for (int i = 0; i < count; ++i) {
        engine::Touch touch = engine::Input::GetTouch(i);
        if (touch.fingerId == fingerId) return touch;
    }
    return std::nullopt;
}

// Takes, of the points within radius, the one lying closest to the pointer's direction of
// movement, and returns a force along that direction that weakens with the point's distance.
Vector2 OtherTool::PointerDragForce(const std::vector<Vector2>& selectablePoints, Vector2 pointerPositin,
                                    Vector2 pointerDirection, float radius, float angle, float maxForce) {
    if (pointerDirection.magnitude() < 0.1f) return Vector2::zero();
    // No reach at all; the fall-off below would divide by it.
    if (!(radius > 0)) return Vector2::zero();
    float bestAngle = 720;
    const Vector2* best = nullptr;
    for (const Vector2& point : selectablePoints) {
        if (Vector2::Distance(point, pointerPositin) > radius) continue;
        const float a = Angle(pointerDirection, point - pointerPositin);
        // On equal angles the later point wins. A point exactly at `angle` passes here but is
        // turned down after the loop.
        if (a > std::min(angle, bestAngle)) continue;
        bestAngle = a;
        best = &point;
    }
    if (best == nullptr || !(bestAngle < angle)) return Vector2::zero();
    const float d = Vector2::Distance(*best, pointerPositin);
    // At half the radius the factor is 0.5^0.3, about 0.81, so the force stays strong until close
    // to the edge, where it reaches 0.
    return std::pow((radius - d) / radius, 0.3f) * maxForce * pointerDirection.normalized();
}

Vector2 OtherTool::GetDragDeltaPos(Vector2 targetCenter, Vector2 pointerPos, Vector2 pointerInputVal,
                                   Vector2 speedMultiplier, float radius, float power) {
    const float d = Vector2::Distance(pointerPos, targetCenter);
    if (radius <= d) return Vector2::zero();
    if (Angle(targetCenter - pointerPos, pointerInputVal) >= 90) return Vector2::zero();
    // With radius 100, distance 50 and power 2, k is 0.25 × 0.98 = 0.245, so an input x of 10 at
    // multiplier 1 gives -2.45.
    const float k = std::pow((radius - d) / radius, power) * 0.98f;
    return {speedMultiplier.x * -pointerInputVal.x * k, speedMultiplier.y * -pointerInputVal.y * k};
}

Vector2 OtherTool::PellTestDragForce(Vector2 UIelementPos, Vector2 pointerPosition, Vector2 pointerMovingDirection,
                                     Vector2 speedMultiplier, float radius, float power, float maxForce) {
    const Vector2 off = UIelementPos - pointerPosition;
    const float d = off.magnitude();
    if (radius <= d) return Vector2::zero();
    const Vector2 n = off.normalized();
    const Vector2 v(speedMultiplier.x * n.x, speedMultiplier.y * n.y);
    if (Angle(off, pointerMovingDirection) >= 90) return std::pow((radius - d) / radius, power) * maxForce * v;
    // While the pointer approaches, power and maxForce play no part and the step is no longer than
    // the offset itself: offset (3, 4) with multipliers of 10 gives v = (6, 8), longer than 5, so
    // (3, 4) is returned.
    return v.magnitude() > d ? off : v;
}

Vector2 OtherTool::PellTestDragForce2(Vector2 UIelementPos, Vector2 pointerPosition, Vector2 pointerMovingDirection,
                                      float radius, float power, float maxForce) {
    const float d = Vector2::Distance(UIelementPos, pointerPosition);
    if (radius <= d) return Vector2::zero();
    // The direction is not normalized, so a longer movement gives a stronger counterforce.
    return -pointerMovingDirection * (std::pow((radius - d) / radius, power) * maxForce);
}

float OtherTool::SmoothDynamicValue(SmoothDynamicValueTag tag, float input, float smoothLevel) {
    auto& history = lastInputDictionary();
    // A tag not seen before starts from 0. The reference points into the map, so the assignment at
    // the end updates the history.
    float& last = history.try_emplace(tag, 0.0f).first->second;
    float result = input;
    if (std::fabs(last + input) >= 0.001f) {
        const float p = 1 / (smoothLevel + 1);
        // With smoothLevel 0, an input of 4 after 0 gives 4 / 4 × 4 = 4, and a second 4 gives 4 /
        // 8 × 4 = 2; at level 1 that second 4 gives 2 / 8 × 4 = 1.
        result = std::max(std::pow(last, p), std::pow(input, p)) / (last + input) * input;
    }
    last = input;
    return result;
}

float OtherTool::magnitude(engine::Color color) {
    return std::sqrt(color.r * color.r + color.g * color.g + color.b * color.b + color.a * color.a);
}

const std::locale& OtherTool::defaultParseCulture() { return std::locale::classic(); }

void OtherTool::StringDiffLog(const std::string& left, const std::string& right, int extraLogLine,
                              engine::LogType logType) {
    const std::vector<std::string> leftLines = SplitLines(left);
    const std::vector<std::string> rightLines = SplitLines(right);
    const std::size_t count = std::max(leftLines.size(), rightLines.size());

    std::vector<std::pair<long long, long long>> ranges;
    for (std::size_t i = 0; i < count; ++i) {
        // Lines are compared by position without realignment, so one inserted line can make those
        // after it differ too. The length checks have to come before the indexing; a line missing
        // on one side counts as different.
        const bool differs = i >= leftLines.size() || i >= rightLines.size() || leftLines[i] != rightLines[i];
        if (!differs) continue;
        const auto line = static_cast<long long>(i);
        // Adjacent lines extend the last run: differences at 2, 3 and 7 give (2, 3) and (7, 7).
        if (!ranges.empty() && ranges.back().second == line - 1)
            ranges.back().second = line;
        else
            ranges.emplace_back(line, line);
    }

    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const auto [x, y] = ranges[k];
        const long long start = std::max(x - extraLogLine, 0LL);
        // Not cut to the text length, as DiffBlock stops at the last line; the logged end can
        // therefore lie past it.
        const long long end = y + extraLogLine;
        engine::Debug::LogMessage(
            logType, platform::Format("--- diff {0}  start {1}  end {2}\n{3}\n{4}", k, start, end,
                                      DiffBlock(leftLines, start, end, x, y, "</color>  \n"),
                                      DiffBlock(rightLines, start, end, x, y, "</color> \n")));
    }
    engine::Debug::LogMessage(logType, "StringDiffLog end");
}

}  // namespace Kelm
