#pragma once

// Start-up hooks that Engine::Start runs: BeforeSceneLoad before the first scene is built (objects
// they create belong to that scene unless kept), AfterSceneLoad right after it has loaded. Within
// a kind, hooks run by ascending order, then by name. Register statically:
//
//   static engine::RuntimeInitializeOnLoad hubHook{engine::RuntimeInitializeLoadType::BeforeSceneLoad,
//                                                  "AgentHub.CreateHubOnStart", &AgentHub::CreateHubOnStart};

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimeInitializeLoadType { BeforeSceneLoad, AfterSceneLoad };

class RuntimeInitializeOnLoad {
public:
    RuntimeInitializeOnLoad(RuntimeInitializeLoadType when, std::string name, std::function<void()> hook, int order = 0);

    struct Hook {
        RuntimeInitializeLoadType when;
        std::string name;
        std::function<void()> run;
        int order;
    };
    // The hooks of one kind in run order.
    static std::vector<Hook> Registered(RuntimeInitializeLoadType when);
};

}  // namespace engine
