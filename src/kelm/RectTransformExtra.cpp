/*
 * Turns a named edge or corner of a UI rectangle into a world position: a point picked among the
 * local corners is shifted, flattened to z 0 and transformed last.
 */
#include "kelm/RectTransformExtra.h"

#include "engine/Mathf.h"

engine::Vector3 RectTransformExtra::GetEdgeWorldPosition(const engine::RectTransform& rectTransform, RtPoint rtPoint,
                                                         engine::Vector2 pixelOffset) {
    const auto c = rectTransform.GetLocalCorners();  // bottom-left, top-left, top-right, bottom-right
    const float px = engine::Mathf::Clamp01(rectTransform.pivot().x);
    const float py = engine::Mathf::Clamp01(rectTransform.pivot().y);
    engine::Vector3 local;
    switch (rtPoint) {
        // With pivot x 0.25 and corners at x -50 and 150, the Lerp gives x 0, level with the
        // pivot.
        case RtPoint::Top: local = engine::Vector3::Lerp(c[1], c[2], px); break;
        case RtPoint::Bottom: local = engine::Vector3::Lerp(c[0], c[3], px); break;
        case RtPoint::Left: local = engine::Vector3::Lerp(c[0], c[1], py); break;
        case RtPoint::Right: local = engine::Vector3::Lerp(c[3], c[2], py); break;
        case RtPoint::TopRight: local = c[2]; break;
        case RtPoint::TopLeft: local = c[1]; break;
        case RtPoint::BottomRight: local = c[3]; break;
        case RtPoint::BottomLeft: local = c[0]; break;
        default: local = engine::Vector3::zero(); break;
    }
    // Added before TransformPoint, so the rectangle's scale and rotation apply to the offset too.
    local.x += pixelOffset.x;
    local.y += pixelOffset.y;
    local.z = 0;
    return rectTransform.TransformPoint(local);
}
