#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace android {

// Where Java -> engine messages go: set by the engine (or a test) to its message entry, which
// delivers to the object at `objectPath` on the main thread.
using EngineMessageSink =
    std::function<void(const std::string& objectPath, const std::string& method, const std::string& text)>;

// Replaces the sink; an empty function removes it.
void SetEngineMessageSink(EngineMessageSink sink);

// Java's message to an engine object ("AgentHub", "AgentHub/AndroidPayAgent_0"), from any thread.
// Without a sink the message is dropped with a warning on stderr.
void SendEngineMessage(std::string_view objectPath, std::string_view method, std::string_view text = {});

}  // namespace android
