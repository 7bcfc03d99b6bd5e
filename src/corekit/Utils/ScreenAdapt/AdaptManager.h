#pragma once

// Watches whether the screen is wider than high and has every registered adapt component apply
// the configuration that fits. One manager lives on the object "ScreenAdaptManager", made right
// after the first scene has loaded; it belongs to that scene.

#include <vector>

#include "corekit/Utils/ScreenAdapt/IAdaptBase.h"
#include "engine/Component.h"

namespace CoreKit::Util {

class AdaptManager : public engine::Component {
public:
    // The manager that came to life last (null once its object is gone).
    static engine::Ref<AdaptManager> Instance();

    // Width greater than height; a square screen counts as portrait.
    static bool IsLandscape();

    // The after-first-scene hook: makes "ScreenAdaptManager".
    static void CreateOnStart();

    // Ignored when registered already; otherwise appended and given the current orientation at once.
    // The component must remove itself before it goes.
    void Register(IAdaptBase* adaptBase);
    void Remove(IAdaptBase* adaptBase);
    bool IsRegistered(const IAdaptBase* adaptBase) const;

    bool currentIsLandscape() const { return currentIsLandscape_; }

protected:
    void Awake() override;
    void Update() override;

private:
    struct Entry {
        IAdaptBase* base;
        // The component behind `base`: a component destroyed at once by a handler is skipped.
        engine::Ref<engine::Component> owner;
        bool isComponent;
    };
    // OnChange of each, then OnLandscape or OnPortrait of each, after the stored orientation.
    void CallFunction(const std::vector<Entry>& targets);
    bool StillRegistered(const Entry& entry) const;

    std::vector<Entry> adaptBases_;
    bool currentIsLandscape_ = false;
};

}  // namespace CoreKit::Util
