#pragma once

// Actions queued from any thread and run on the main thread in the next frame, by the dispatcher
// component on the hub's object. The queue is shared by every instance: two lists swap roles, so
// a worker that queues never waits for a run to finish.

#include <functional>

#include "engine/Component.h"

namespace CoreKit::Agent {

class TandelleMainThreadDispatcher : public engine::Component {
public:
    // Any thread. Empty actions are skipped when run.
    static void ExecuteUpdate(std::function<void()> action);

protected:
    // Runs what was queued before this frame; a failing action is logged and the rest still run.
    void Update() override;
};

}  // namespace CoreKit::Agent
