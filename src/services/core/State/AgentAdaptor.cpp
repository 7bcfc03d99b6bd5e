/*
 * Wraps the agent hub and offers a stream that checks its readiness, retrying on a dedicated
 * exception type and turning a final failure into false.
 */
#include "services/core/State/AgentAdaptor.h"

#include "engine/Debug.h"

namespace Tandelle::Services::Core {

AgentAdaptor::AgentAdaptor() : AgentHub(CoreKit::Agent::AgentHub::Instance()) {}

void AgentAdaptor::Login() { engine::Debug::Log("Login"); }

rx::Observable<bool> AgentAdaptor::EnsureInitialized() const {
    // The lambda captures this copy rather than the adaptor, so later checks do not depend on the
    // adaptor still existing.
    const engine::Ref<CoreKit::Agent::AgentHub> hub = AgentHub;
    auto check = rx::Observable<bool>::Create([hub](rx::Observer<bool> observer) {
        const bool inited = hub && hub->Inited();
        engine::Debug::Log(std::string("Called and retrying... ") + (inited ? "True" : "False"));
        if (inited) {
            observer.OnNext(true);
            observer.OnCompleted();
            return;
        }
        engine::Debug::LogError("agentHub not ready... False");
        // This type is what the retry below reacts to.
        observer.OnError(std::make_exception_ptr(EnsureAgentHubInitializedRetryException()));
    });
    return check
        .RetryWithDelay<EnsureAgentHubInitializedRetryException>(
            RetryCount, RetryDelay,
            [](const EnsureAgentHubInitializedRetryException& e) { engine::Debug::Log(std::string("retrying... ") + e.what()); })
        .Catch([](std::exception_ptr error) {
            // Reached once the retries are used up; logs the error and completes normally with
            // false.
            engine::Debug::LogException(error);
            return rx::Observable<bool>::Return(false);
        });
}

}  // namespace Tandelle::Services::Core
