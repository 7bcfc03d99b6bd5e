/*
 * Connects a component to its owner, its message handlers and the delayed calls. Those calls sit
 * in one list shared by all components, so each operation on them filters by owner.
 */
#include "engine/Component.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/detail/TypeName.h"
#include "engine/detail/World.h"

namespace engine {

using detail::Access;
using detail::HookScope;
using detail::W;

Component::Component() = default;
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() {
    // Normally already done by the destroy path; a never-attached component may still own some.
    Access::KillRoutines(*this);
}

GameObject& Component::gameObject() const {
    // A component not attached to an object has no owner. The transform and tag accessors also
    // come through here, while name() checks for itself and answers an empty string.
    if (!gameObject_) detail::ThrowMissingReference();
    return *gameObject_;
}

Transform& Component::transform() const { return gameObject().transform(); }
std::string Component::name() const { return gameObject_ ? gameObject_->name() : std::string(); }
const std::string& Component::tag() const { return gameObject().tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the refresh, so the refresh works from the new setting.
    enabled_ = enabled;
    Access::RefreshComponent(*this);
}

// Reads enabledNow_ rather than enabled_, so a component that is switched on but has not had
// OnEnable answers false.
bool Component::isActiveAndEnabled() const { return enabledNow_ && !destroying_; }

std::string Component::GetTypeName() const { return detail::TypeName(typeid(*this)); }

std::string Component::GetShortTypeName() const {
    std::string full = GetTypeName();
    // Cuts at the last separator: in "A::B::C" it is found at 4, and skipping its two characters
    // leaves "C".
    const auto cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

bool Component::HasMessageHandler(std::string_view method) const {
    const MessageTable* table = GetMessageTable();
    return table && table->Find(method);
}

bool Component::HandleMessage(std::string_view method, const std::string& argument) {
    const MessageTable* table = GetMessageTable();
    const MessageTable::Handler* handler = table ? table->Find(method) : nullptr;
    if (!handler) return false;
    HookScope scope;
    detail::Guarded([&] { (*handler)(*this, argument); });
    // True means a handler was found, not that it succeeded.
    return true;
}

// ---- delayed calls -------------------------------------------------------------------------------

Component::InvokeId Component::Invoke(std::function<void()> action, float delaySeconds) {
    auto& w = W();
    const InvokeId id = w.nextInvoke++;
    // A negative delay counts as zero. At time 10 a delay of 2.5 is due at 12.5, and -1 is due at
    // 10.
    w.invokes.push_back({id, Ref<Component>(this), std::move(action), Time::timeAsDouble() + std::max(0.0f, delaySeconds)});
    return id;
}

bool Component::CancelInvoke(InvokeId id) {
    for (auto& pending : W().invokes)
        if (pending.id == id && !pending.canceled && pending.owner.identity() == this) {
            pending.canceled = true;
            return true;
        }
    return false;
}

void Component::CancelInvoke() {
    for (auto& pending : W().invokes)
        if (pending.owner.identity() == this) pending.canceled = true;
}

bool Component::IsInvoking() const {
    // Cancelled entries are only marked and may still be in the list, so they have to be skipped.
    for (const auto& pending : W().invokes)
        if (!pending.canceled && pending.owner.identity() == this) return true;
    return false;
}

}  // namespace engine
