#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corekit/Utils/ScreenAdapt/AdaptBase.h"

namespace CoreKit::Util {

// An authored event with one text argument: its listeners are data of the object and are copied
// with it. A listener that throws is logged; the others still run.
class StageEventString {
public:
    using Listener = std::function<void(const std::string&)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }
    void Invoke(const std::string& argument) const;

private:
    std::vector<Listener> listeners_;
};

struct CallbackAdaptConfig {
    std::string param;
    StageEventString changeCallback;
};

// Raises the configuration's callback with its text; writes no component.
class CallbackAdapt : public engine::Cloneable<CallbackAdapt, AdaptBase<CallbackAdaptConfig, engine::Component>> {
public:
    void ApplyConfig(const CallbackAdaptConfig& config) override;
};

}  // namespace CoreKit::Util
