#pragma once

// A queue of steps driven by hand: each Update call gives one turn to the head step.

#include <deque>
#include <functional>
#include <memory>

#include "kelm/ProgressState.h"

namespace Kelm {

class UpdateProgressControl {
public:
    class Node {
    public:
        std::function<void(Node&)> init;
        std::function<void(Node&)> updateStart;
        // (time, deltaTime, step); true when the step is finished.
        std::function<bool(float, float, Node&)> updateAction;
        std::function<void(Node&)> updateEnd;
        Kelm::ProgressState ProgressState = Kelm::ProgressState::NotStart;
        // Sum of the deltaTime values of the step's turns.
        float timer = 0;
    };

    // Appends the step, then calls its init. Throws std::invalid_argument without an updateAction.
    void Add(std::shared_ptr<Node> node);
    // The same for a step the caller does not keep; returns the queued step.
    std::shared_ptr<Node> Add(Node node);

    // One turn for the head step; an ended head is dropped first.
    void Update(float time, float deltaTime);
    void SetCurrentNodeDisplayEnd();
    // Ends every queued step in order and empties the queue. Steps added by those updateEnd calls stay.
    void SetAllNodeDisplayEnd();
    bool DisplayEnd() const { return nodes.empty(); }

private:
    static void End(Node& node);

    // Shared, so a step survives being dropped from the queue while one of its callbacks runs.
    std::deque<std::shared_ptr<Node>> nodes;
};

}  // namespace Kelm
