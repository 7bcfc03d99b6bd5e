/*
 * Each overridden hook passes its name to Note, which appends label and name to the journal and
 * then runs the test's callback. Several instances can share one journal, which then shows the
 * order of hooks across objects.
 */
#pragma once

// A component that writes each hook it receives into a shared journal.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class Recorder : public engine::Cloneable<Recorder> {
public:
    explicit Recorder(std::shared_ptr<Journal> journal, std::string label = "R")
        : journal_(std::move(journal)), label_(std::move(label)) {}

    std::shared_ptr<Journal> journal_;
    // Prefixes each entry, as in "A.Update", so instances sharing a journal can be told apart.
    std::string label_;
    std::function<void(Recorder&, const std::string&)> onHook;  // runs after each entry

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnApplicationFocus(bool focus) override { Note(focus ? "Focus:1" : "Focus:0"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const std::string& hook) {
        journal_->push_back(label_ + "." + hook);
        // The entry is written first, so whatever the callback triggers appears after it. An empty
        // std::function would throw when called, hence the check.
        if (onHook) onHook(*this, hook);
    }
};

}  // namespace enginetest
