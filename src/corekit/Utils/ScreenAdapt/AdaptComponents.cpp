/*
 * Moves authored settings between configuration structs and live components. ApplyConfig writes a
 * configuration onto the target, and CopyProperty, where defined, reads the target's present
 * values back. Targets come from mComponent(), and nothing happens when it finds none;
 * TransformAdapt uses its object's own transform instead. The animator adapter feeds text entries
 * through the parsing helpers at the top, and the callback adapter calls listeners. A setting
 * added to a copied configuration has to be handled in both directions, or a captured layout will
 * not come back whole.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "corekit/Utils/ScreenAdapt/AnimatorAdapt.h"
#include "corekit/Utils/ScreenAdapt/CallbackAdapt.h"
#include "corekit/Utils/ScreenAdapt/CameraAdapt.h"
#include "corekit/Utils/ScreenAdapt/CanvasAdapt.h"
#include "corekit/Utils/ScreenAdapt/GridLayoutGroupAdapt.h"
#include "corekit/Utils/ScreenAdapt/RectTransformAdapt.h"
#include "corekit/Utils/ScreenAdapt/ScrollRectAdapt.h"
#include "corekit/Utils/ScreenAdapt/TransformAdapt.h"
#include "engine/Debug.h"

namespace CoreKit::Util {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower needs a value in the unsigned char range; a negative char, as in UTF-8 text, would
    // be undefined behaviour.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Keeps empty fields: "a||b" gives "a", "" and "b", and an empty text gives one empty part, so
// parts[0] exists. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The whole trimmed text has to be a number in the range of N: for int, " 42 " gives 42, while
// "1.5" stops at the point and gives nothing. from_chars ignores the locale, so a decimal comma
// setting on the device changes nothing.
template <class N>
std::optional<N> ParseNumber(std::string_view text) {
    text = Trim(text);
    // from_chars does not accept a leading plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    N value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    const std::string lower = Lower(Trim(text));
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

// One "type|name|value" entry onto the state machine; a malformed one is logged and skipped.
void ApplyParameter(engine::Animator& animator, const std::string& entry) {
    // For "Float|Speed|+1.5" the type is lowered to "float", the name stays "Speed" and the value
    // parses to 1.5. Type and name are not trimmed, so " int" is refused.
    const auto parts = Split(entry, '|');
    const std::string type = Lower(parts[0]);
    const bool known = type == "int" || type == "float" || type == "bool" || type == "trigger";
    if (!known) {
        engine::Debug::LogError("不支持的类型：" + type);
        return;
    }
    // A trigger carries no value, so "trigger|Jump" is complete. Fields beyond the needed ones are
    // ignored.
    const std::size_t needed = type == "trigger" ? 2 : 3;
    if (parts.size() < needed) {
        engine::Debug::LogError("状态机参数格式错误：" + entry);
        return;
    }
    const std::string name(parts[1]);
    if (type == "trigger") {
        animator.SetTrigger(name);
        return;
    }
    bool ok = false;
    if (type == "int") {
        const auto v = ParseNumber<int>(parts[2]);
        if ((ok = v.has_value())) animator.SetInteger(name, *v);
    } else if (type == "float") {
        const auto v = ParseNumber<float>(parts[2]);
        if ((ok = v.has_value())) animator.SetFloat(name, *v);
    } else {
        const auto v = ParseBool(parts[2]);
        if ((ok = v.has_value())) animator.SetBool(name, *v);
    }
    // One report for the three value types; on a failed parse the animator was left unchanged.
    if (!ok) engine::Debug::LogError("状态机参数格式错误：" + entry);
}

}  // namespace

void AnimatorAdapt::ApplyConfig(const AnimatorAdaptConfig& config) {
    auto animator = mComponent();
    if (!animator) return;
    // Parameters go in before the state is played, so they are already set when it begins.
    for (const auto& entry : config.animParams) ApplyParameter(*animator, entry);
    if (!config.animName.empty()) animator->Play(config.animName);
}

void StageEventString::Invoke(const std::string& argument) const {
    // A copy, so a listener that adds or removes listeners cannot invalidate this loop; such
    // changes count from the next Invoke.
    const auto snapshot = listeners_;
    for (const auto& listener : snapshot) {
        try {
            if (listener) listener(argument);
        } catch (...) {
            // One throwing listener does not keep the later ones from being called.
            engine::Debug::LogException(std::current_exception());
        }
    }
}

void CallbackAdapt::ApplyConfig(const CallbackAdaptConfig& config) { config.changeCallback.Invoke(config.param); }

void CameraAdapt::ApplyConfig(const CameraAdaptConfig& config) {
    if (auto camera = mComponent()) camera->SetOrthographicSize(config.orthographicSize);
}
void CameraAdapt::CopyProperty(CameraAdaptConfig& config) {
    // Without a camera the configuration keeps its earlier value, which for one just made by
    // Copy2LandscapeConfig is its default.
    if (auto camera = mComponent()) config.orthographicSize = camera->orthographicSize();
}

void CanvasAdapt::ApplyConfig(const CanvasAdaptConfig& config) {
    auto scaler = mComponent();
    if (!scaler) return;
    scaler->SetReferenceResolution(config.referenceResolution);
    scaler->SetMatchWidthOrHeight(config.matchWidthOrHeight);
}
void CanvasAdapt::CopyProperty(CanvasAdaptConfig& config) {
    auto scaler = mComponent();
    if (!scaler) return;
    config.referenceResolution = scaler->referenceResolution();
    config.matchWidthOrHeight = scaler->matchWidthOrHeight();
}

void GridLayoutGroupAdapt::ApplyConfig(const GridLayoutGroupAdaptConfig& config) {
    auto grid = mComponent();
    if (!grid) return;
    grid->SetPadding(config.padding);
    grid->SetCellSize(config.cellSize);
    grid->SetSpacing(config.spacing);
    grid->SetStartCorner(config.startCorner);
    grid->SetStartAxis(config.startAxis);
    grid->SetChildAlignment(config.childAlignment);
    grid->SetConstraint(config.constraint);
    grid->SetConstraintCount(config.constraintCount);
}
void GridLayoutGroupAdapt::CopyProperty(GridLayoutGroupAdaptConfig& config) {
    auto grid = mComponent();
    if (!grid) return;
    config.padding = grid->padding();
    config.cellSize = grid->cellSize();
    config.spacing = grid->spacing();
    config.startCorner = grid->startCorner();
    config.startAxis = grid->startAxis();
    config.childAlignment = grid->childAlignment();
    config.constraint = grid->constraint();
    config.constraintCount = grid->constraintCount();
}

void RectTransformAdapt::ApplyConfig(const RectTransformAdaptConfig& config) {
    auto rect = mComponent();
    if (!rect) return;
    // The active state is opt-in here: it is touched only with useIsActive, which CopyProperty
    // does not set.
    if (config.useIsActive) gameObject().SetActive(config.isActive);
    rect->SetAnchorMin(config.anchorMin);
    rect->SetAnchorMax(config.anchorMax);
    rect->SetSizeDelta(config.sizeDelta);
    rect->SetAnchoredPosition({config.anchoredPosition.x, config.anchoredPosition.y});
    rect->SetLocalEulerAngles(config.localEulerAngles);
    rect->SetLocalScale(config.localScale);
    rect->SetPivot(config.pivot);
}
void RectTransformAdapt::CopyProperty(RectTransformAdaptConfig& config) {
    auto rect = mComponent();
    if (!rect) return;
    config.isActive = gameObject().activeSelf();
    config.anchorMin = rect->anchorMin();
    config.anchorMax = rect->anchorMax();
    config.sizeDelta = rect->sizeDelta();
    config.localPosition = rect->localPosition();
    const auto anchored = rect->anchoredPosition();
    // z is fixed at 0, and ApplyConfig passes on x and y alone.
    config.anchoredPosition = {anchored.x, anchored.y, 0};
    config.localEulerAngles = rect->localEulerAngles();
    config.localScale = rect->localScale();
    config.pivot = rect->pivot();
}

void ScrollRectAdapt::ApplyConfig(const ScrollRectConfig& config) {
    auto scroll = mComponent();
    if (!scroll) return;
    scroll->SetVertical(config.vertical);
    scroll->SetHorizontal(config.horizontal);
}
void ScrollRectAdapt::CopyProperty(ScrollRectConfig& config) {
    auto scroll = mComponent();
    if (!scroll) return;
    config.vertical = scroll->vertical();
    config.horizontal = scroll->horizontal();
}

void TransformAdapt::ApplyConfig(const TransformAdaptConfig& config) {
    // Applied without a switch, unlike RectTransformAdapt: a configuration with isActive false
    // deactivates the object.
    gameObject().SetActive(config.isActive);
    engine::Transform& t = transform();
    t.SetLocalPosition(config.localPosition);
    t.SetLocalEulerAngles(config.localEulerAngles);
    t.SetLocalScale(config.localScale);
}
void TransformAdapt::CopyProperty(TransformAdaptConfig& config) {
    const engine::Transform& t = transform();
    config.isActive = gameObject().activeSelf();
    config.localPosition = t.localPosition();
    config.localEulerAngles = t.localEulerAngles();
    config.localScale = t.localScale();
}
void TransformAdapt::LateUpdate() {
    // With updateApply set, the values are written again on each LateUpdate, overriding changes
    // made to the transform in between. CurrentConfig is asked anew each time, so a turned screen
    // counts at once.
    if (const auto& config = CurrentConfig(); config && config->updateApply) ApplyConfig(*config);
}

}  // namespace CoreKit::Util
