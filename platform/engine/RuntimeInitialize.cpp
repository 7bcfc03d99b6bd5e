/*
 * Collects start-up hooks in one list, filled by the constructor of static objects, and answers
 * the hooks of one kind as a sorted copy for the caller to run.
 */
#include "engine/RuntimeInitialize.h"

#include <algorithm>

namespace engine {

namespace {
// Created on first use, so hooks can register from files whose statics are initialised before this
// one's.
std::vector<RuntimeInitializeOnLoad::Hook>& Hooks() {
    static auto* hooks = new std::vector<RuntimeInitializeOnLoad::Hook>();
    return *hooks;
}
}  // namespace

RuntimeInitializeOnLoad::RuntimeInitializeOnLoad(RuntimeInitializeLoadType when, std::string name,
                                                 std::function<void()> hook, int order) {
    Hooks().push_back({when, std::move(name), std::move(hook), order});
}

std::vector<RuntimeInitializeOnLoad::Hook> RuntimeInitializeOnLoad::Registered(RuntimeInitializeLoadType when) {
    std::vector<Hook> out;
    for (const auto& hook : Hooks())
        if (hook.when == when) out.push_back(hook);
    // Static registration order differs between links; name order does not.
    std::stable_sort(out.begin(), out.end(), [](const Hook& a, const Hook& b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });
    return out;
}

}  // namespace engine
