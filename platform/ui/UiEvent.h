#pragma once

// A widget's listener list (a button's onClick). Invoke calls a snapshot, so a listener may add
// or remove listeners while it runs. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class UiEvent {
public:
    using Listener = std::function<void()>;
    using Token = std::uint64_t;

    Token AddListener(Listener listener);
    bool RemoveListener(Token token);
    void RemoveAllListeners();
    std::size_t ListenerCount() const { return listeners_.size(); }
    void Invoke() const;

private:
    std::vector<std::pair<Token, std::shared_ptr<const Listener>>> listeners_;
    Token next_ = 1;
};

}  // namespace platform
