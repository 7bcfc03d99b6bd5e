#pragma once

// A state machine's parameters and the states asked for, without any animation: parameters
// (int, float, bool, trigger) are made on first set, and every call is recorded in order so a
// test can see what was asked.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Animator : public Cloneable<Animator> {
public:
    enum class ParameterType { Int, Float, Bool, Trigger };
    struct Call {
        std::string kind;  // "SetInteger", "SetFloat", "SetBool", "SetTrigger", "ResetTrigger", "Play"
        std::string name;
        std::string value;  // the value as text; empty for triggers and Play
    };

    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // 0 / false for a parameter never set.
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    void Play(std::string_view stateName);
    // The state last asked for by Play (empty before).
    const std::string& currentState() const { return state_; }

    const std::vector<Call>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

private:
    struct Parameter {
        ParameterType type = ParameterType::Float;
        float value = 0;
    };
    void Set(std::string_view kind, std::string_view name, ParameterType type, float value, std::string text);
    const Parameter* Find(std::string_view name) const;

    std::map<std::string, Parameter, std::less<>> parameters_;
    std::string state_;
    std::vector<Call> calls_;
};

}  // namespace engine
