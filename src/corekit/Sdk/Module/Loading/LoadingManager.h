#pragma once

// The SDK's loading spinner under the SDK canvas. It shows until Hide; there is no time limit.
// Main thread only.

#include "engine/Component.h"
#include "engine/Transform.h"

namespace CoreKit::Module {

class LoadingManager : public engine::Cloneable<LoadingManager> {
public:
    static constexpr const char* kSpinnerPath = "AnimatedLoading/Prefabs/Spinner/Spinner 1";

    // The live spinner; made from its template under the SDK canvas when there is none. Null
    // (logged) when the canvas or the spinner template is missing.
    static engine::Ref<LoadingManager> Instance();

    // Moves the spinner under `parent` when given (keeping its place on screen), then shows it.
    engine::Ref<LoadingManager> Show(engine::Transform* parent = nullptr);
    engine::Ref<LoadingManager> Hide();
    // Removes this component (the spinner's object stays); the next Instance makes a new spinner.
    void Close();

protected:
    void Awake() override;
};

}  // namespace CoreKit::Module
