/*
 * Keeps callbacks in order of registration under increasing tokens, so a stale token finds nothing
 * to remove.
 */
#include "ui/UiEvent.h"

#include <algorithm>

namespace platform {

UiEvent::Token UiEvent::AddListener(Listener listener) {
    Token token = next_++;
    listeners_.emplace_back(token, std::make_shared<const Listener>(std::move(listener)));
    return token;
}

bool UiEvent::RemoveListener(Token token) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == token; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void UiEvent::RemoveAllListeners() { listeners_.clear(); }

void UiEvent::Invoke() const {
    // The copied shared pointers keep a listener alive even if it removes itself while running.
    auto snapshot = listeners_;
    for (const auto& [token, listener] : snapshot)
        if (*listener) (*listener)();
}

}  // namespace platform
