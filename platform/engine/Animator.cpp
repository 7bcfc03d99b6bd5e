/*
 * Keeps two records: a table of parameters by name and a log of calls. Each parameter setter goes
 * through Set, which overwrites the table entry and appends to the log; the getters go through
 * Find and change neither. Play changes the state name and the log but leaves the table alone.
 */
#include "engine/Animator.h"

#include <cstdio>

namespace engine {

namespace {

std::string FloatText(float value) {
    char buffer[32];
    // Six significant digits at most: 0.1f gives "0.1" rather than its longer double expansion,
    // and 1234567 gives "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace

void Animator::Set(std::string_view kind, std::string_view name, ParameterType type, float value, std::string text) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) it = parameters_.emplace(std::string(name), Parameter{}).first;
    // The type is replaced along with the value, so SetFloat on a name last set by SetBool turns
    // it into a Float.
    it->second = {type, value};
    calls_.push_back({std::string(kind), std::string(name), std::move(text)});
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? nullptr : &it->second;
}

void Animator::SetInteger(std::string_view name, int value) {
    Set("SetInteger", name, ParameterType::Int, static_cast<float>(value), std::to_string(value));
}
void Animator::SetFloat(std::string_view name, float value) {
    Set("SetFloat", name, ParameterType::Float, value, FloatText(value));
}
void Animator::SetBool(std::string_view name, bool value) {
    Set("SetBool", name, ParameterType::Bool, value ? 1.0f : 0.0f, value ? "True" : "False");
}
void Animator::SetTrigger(std::string_view name) { Set("SetTrigger", name, ParameterType::Trigger, 1, {}); }
// Resetting an unknown name still creates it, so HasParameter is true afterwards.
void Animator::ResetTrigger(std::string_view name) { Set("ResetTrigger", name, ParameterType::Trigger, 0, {}); }

int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name);
    // The cast drops the fraction toward zero: 2.7 reads as 2 and -2.7 as -2.
    return p ? static_cast<int>(p->value) : 0;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    return p ? p->value : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->value != 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name);
    return p && p->type == ParameterType::Trigger && p->value != 0;
}
bool Animator::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

void Animator::Play(std::string_view stateName) {
    state_ = std::string(stateName);
    calls_.push_back({"Play", state_, {}});
}

}  // namespace engine
