#pragma once

// A widget's listener list (a button's onClick, a toggle's onValueChanged). Invoke calls a
// snapshot, so a listener may add or remove listeners while it runs; a listener that throws is
// logged and the others still run. Copying a widget (Instantiate) copies no listeners: they are
// bound by code at run time. Main thread only.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Debug.h"

namespace platform {

template <class... Args>
class UiEventT {
public:
    using Listener = std::function<void(Args...)>;
    using Token = std::uint64_t;

    UiEventT() = default;
    UiEventT(const UiEventT&) {}
    UiEventT& operator=(const UiEventT&) { return *this; }

    Token AddListener(Listener listener) {
        Token token = next_++;
        listeners_.emplace_back(token, std::make_shared<const Listener>(std::move(listener)));
        return token;
    }
    bool RemoveListener(Token token) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == token) {
                listeners_.erase(it);
                return true;
            }
        return false;
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (const auto& entry : snapshot) {
            if (!*entry.second) continue;
            try {
                (*entry.second)(args...);
            } catch (...) {
                engine::Debug::LogException(std::current_exception());
            }
        }
    }

private:
    std::vector<std::pair<Token, std::shared_ptr<const Listener>>> listeners_;
    Token next_ = 1;
};

using UiEvent = UiEventT<>;

}  // namespace platform
