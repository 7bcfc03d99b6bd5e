#pragma once

// The online services' handle on the native-agent hub, with a bounded wait for its start-up.

#include <stdexcept>

#include "corekit/Sdk/Agent/AgentHub.h"
#include "engine/Object.h"
#include "rx/Observable.h"

namespace Tandelle::Services::Core {

class AgentAdaptor {
public:
    // One check every 500 ms, 30 checks in all (about 14.5 s from the first to the last).
    static constexpr int RetryCount = 30;
    static constexpr auto RetryDelay = std::chrono::milliseconds(500);

    class EnsureAgentHubInitializedRetryException : public std::runtime_error {
    public:
        EnsureAgentHubInitializedRetryException() : std::runtime_error("EnsureAgentHubInitializedRetryException") {}
    };

    // Takes the hub's single instance (made when it does not exist yet).
    AgentAdaptor();

    engine::Ref<CoreKit::Agent::AgentHub> AgentHub;

    void Login();

    // Cold: each subscription checks the hub's Inited until it holds (true) or the checks run out
    // (false); never an error. The checks run on the clock's timer thread after the first.
    rx::Observable<bool> EnsureInitialized() const;
};

}  // namespace Tandelle::Services::Core
