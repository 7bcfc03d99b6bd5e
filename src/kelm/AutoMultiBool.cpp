/*
 * Combines many keyed flags into one bool under a logic mode. Indexing by an owner or a number
 * hands out a shared cell, created on first use, that callers keep and set; value() folds the
 * cells in insertion order and reports the result. Setting a cell notifies nobody by itself: a
 * change is noticed at the next value() call.
 */
#include "kelm/AutoMultiBool.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace Kelm {

namespace {

const char* BoolText(bool value) { return value ? "True" : "False"; }

// "name (Type)", the way the engine names its objects.
std::string OwnerText(const engine::Ref<engine::Object>& owner) {
    const engine::Object* object = owner.get();
    if (!object) return "null";
    if (const auto* component = dynamic_cast<const engine::Component*>(object))
        return component->name() + " (" + component->GetShortTypeName() + ")";
    return object->name() + " (GameObject)";
}

}  // namespace

// lastValue moves only when a handler is set, so a handler attached later still hears of a
// difference at the next read. It is stored before the call, so a handler that reads value() again
// with the same result is not called a second time.
bool detail::KeyedMultiBool::Report(bool result) {
    if (result != lastValue && onValueChange) {
        lastValue = result;
        onValueChange(result);
    }
    return result;
}

std::shared_ptr<RefBool> AutoMultiBool::operator[](const engine::Ref<engine::Object>& sender) {
    const engine::Object* object = sender.get();
    if (!object) throw std::invalid_argument("AutoMultiBool: the owner is null");
    // Matched on live owners only: a gone owner's address may already belong to a new object.
    for (const Entry& entry : dic) {
        if (entry.owner.get() == object) return entry.cell;
    }
    dic.push_back(Entry{sender, std::make_shared<RefBool>()});
    return dic.back().cell;
}

bool AutoMultiBool::value() {
    bool result = MultiBool::Seed(logicMode);
    for (const Entry& entry : dic) {
        if (!entry.owner) continue;
        if (!MultiBool::Decided(logicMode, result)) result = entry.cell->value();
    }
    // Erased after the loop, since erasing inside it would invalidate the iteration, and before
    // Report, whose handler may index this object and grow the list. Anyone still holding an
    // erased cell keeps it alive, but it no longer counts.
    std::erase_if(dic, [](const Entry& entry) { return !entry.owner; });
    return Report(result);
}

// Does not drop entries, so an owner that is gone prints as "null" until the next value() call.
void AutoMultiBool::Log() const {
    std::string text;
    for (const Entry& entry : dic) text += OwnerText(entry.owner) + " " + BoolText(entry.cell->value()) + "\n";
    engine::Debug::Log(text);
}

std::shared_ptr<RefBool> AutoMultiBool_IntKey::operator[](std::int32_t sender) {
    for (const auto& [key, cell] : dic) {
        if (key == sender) return cell;
    }
    dic.emplace_back(sender, std::make_shared<RefBool>());
    return dic.back().second;
}

bool AutoMultiBool_IntKey::value() {
    bool result = MultiBool::Seed(logicMode);
    for (const auto& entry : dic) {
        // Once decided, later cells cannot alter the result; with no entries at all the seed
        // itself is returned.
        if (MultiBool::Decided(logicMode, result)) break;
        result = entry.second->value();
    }
    return Report(result);
}

// A removed cell lives on with its holders but is detached: indexing the same key again creates a
// new one. An unknown key changes nothing.
void AutoMultiBool_IntKey::RemoveKey(std::int32_t index) {
    std::erase_if(dic, [index](const auto& entry) { return entry.first == index; });
}

void AutoMultiBool_IntKey::Log() const {
    for (const auto& [key, cell] : dic) {
        const std::string k = std::to_string(key);
        engine::Debug::Log(k + " : " + k + " : " + BoolText(cell->value()));
    }
}

}  // namespace Kelm
