/*
 * A static call copies the cached toast template under a canvas, places it and hands over to the
 * copy's own coroutine. That coroutine slides the toast to its target, waits, slides it back to
 * where it began and destroys the object. The position has to be set before the slide starts,
 * because the slide takes the position it finds as the place to return to.
 */
#include "services/accounts/Utils/UI/UITempMsg.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "services/accounts/Utils/UI/ResourcesHelper.h"

namespace Tandelle::Services::Accounts::Utils::UI {

namespace {

// Loaded once and kept; loaded again once the cached template is gone.
engine::Ref<engine::GameObject>& CachedTemplate() {
    static engine::Ref<engine::GameObject> cached;
    return cached;
}

constexpr float kSlideSeconds = 0.25f;
constexpr float kSlideStep = 0.07f;

}  // namespace

void UITempMsg::ShowTmpMsg(const engine::Ref<engine::Transform>& canvas, const std::string& msg, float seconds) {
    if (!canvas) return;
    auto& cached = CachedTemplate();
    if (!cached) cached = ResourcesHelper::Instance().Load<engine::GameObject>(tempMsgPath);
    if (!cached) return;
    const auto object = engine::Object::Instantiate(cached, canvas);
    object->transform().SetAsLastSibling();
    // The copy starts where the template places it relative to its new parent.
    auto* from = dynamic_cast<engine::RectTransform*>(&cached->transform());
    if (auto* to = dynamic_cast<engine::RectTransform*>(&object->transform()); from && to)
        to->SetAnchoredPosition(from->anchoredPosition());
    auto toast = object->GetComponent<UITempMsg>();
    if (!toast) return;
    toast->ShowMsg(msg, seconds);
}

void UITempMsg::ShowMsg(const std::string& msg, float seconds) {
    if (text) text->SetText(msg);
    StartCoroutine(Slide(seconds));
}

float UITempMsg::SlideInTarget() {
    const auto orientation = engine::Screen::orientation();
    const bool portrait = orientation == engine::ScreenOrientation::Portrait ||
                          orientation == engine::ScreenOrientation::PortraitUpsideDown;
    if (!portrait) return 0;
    const auto safe = engine::Screen::safeArea();
    // Half the gap between the safe area's upper edge and the screen height. With height 2400,
    // safe.y 100 and safe.height 2200 the gap is 100, so the target is -50.
    const float d = std::abs((static_cast<float>(engine::Screen::height()) - (safe.y + safe.height)) * 0.5f);
    return d >= 0.00001f ? -d : 0;
}

// Eases towards the target for a fixed unscaled time, so a changed time scale does not alter its
// length. x is forced to 0 at every step.
engine::Routine UITempMsg::MoveTo(float target) {
    auto* rect = dynamic_cast<engine::RectTransform*>(&transform());
    if (!rect) co_return;
    float elapsed = 0;
    while (elapsed <= kSlideSeconds) {
        elapsed += engine::Time::unscaledDeltaTime();
        const float y = rect->anchoredPosition().y;
        // Each frame covers 7% of the distance still left: from 100 to 0 the first steps give 93,
        // then 86.49.
        rect->SetAnchoredPosition({0, y + (target - y) * kSlideStep});
        co_await engine::WaitForEndOfFrame{};
    }
    // The steps only approach the target, so this closes the remaining gap.
    rect->SetAnchoredPosition({0, target});
}

engine::Routine UITempMsg::Slide(float seconds) {
    auto* rect = dynamic_cast<engine::RectTransform*>(&transform());
    // Read before the first move, which overwrites it.
    const float start = rect ? rect->anchoredPosition().y : 0;
    co_await MoveTo(SlideInTarget());
    co_await engine::WaitForSecondsRealtime{seconds};
    co_await MoveTo(start);
    engine::Object::Destroy(&gameObject());
}

}  // namespace Tandelle::Services::Accounts::Utils::UI
