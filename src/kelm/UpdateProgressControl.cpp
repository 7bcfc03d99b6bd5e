/*
 * Runs queued steps one after another, giving the front step one turn per update. A step moves
 * from not started to progressing to ended, and the state kept in the step itself tells the next
 * update when to remove it. Callbacks may change the queue or end their own step, so the state is
 * read again after each one.
 */
#include "kelm/UpdateProgressControl.h"

#include <stdexcept>
#include <utility>

namespace Kelm {

void UpdateProgressControl::Add(std::shared_ptr<Node> node) {
    if (!node || !node->updateAction) throw std::invalid_argument("UpdateProgressControl step needs an updateAction");
    nodes.push_back(node);
    // The step is already queued here, so steps that init adds line up behind it.
    if (node->init) node->init(*node);
}

std::shared_ptr<UpdateProgressControl::Node> UpdateProgressControl::Add(Node node) {
    auto shared = std::make_shared<Node>(std::move(node));
    Add(shared);
    return shared;
}

void UpdateProgressControl::End(Node& node) {
    if (node.updateEnd) node.updateEnd(node);
    node.ProgressState = Kelm::ProgressState::Ended;
}

void UpdateProgressControl::Update(float time, float deltaTime) {
    while (!nodes.empty() && nodes.front()->ProgressState == Kelm::ProgressState::Ended) nodes.pop_front();
    if (nodes.empty()) return;
    const std::shared_ptr<Node> head = nodes.front();
    if (head->ProgressState == Kelm::ProgressState::NotStart) {
        if (head->updateStart) head->updateStart(*head);
        // A step ended by its own updateStart keeps that state.
        if (head->ProgressState == Kelm::ProgressState::NotStart) head->ProgressState = Kelm::ProgressState::Progressing;
    }
    // Ended from inside its own turn (for example by SetAllNodeDisplayEnd): updateEnd already ran.
    if (head->ProgressState != Kelm::ProgressState::Ended && head->updateAction(time, deltaTime, *head) &&
        head->ProgressState != Kelm::ProgressState::Ended) {
        End(*head);
    }
    // Added after the action, so with turns of 0.5 the action sees 0, then 0.5.
    head->timer += deltaTime;
}

void UpdateProgressControl::SetCurrentNodeDisplayEnd() {
    if (nodes.empty()) return;
    // The ended head stays queued, and DisplayEnd() false, until the next Update.
    const std::shared_ptr<Node> head = nodes.front();
    End(*head);
}

void UpdateProgressControl::SetAllNodeDisplayEnd() {
    auto ending = std::exchange(nodes, {});
    for (const auto& node : ending) End(*node);
}

}  // namespace Kelm
