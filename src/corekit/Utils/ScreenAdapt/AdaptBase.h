#pragma once

// An adapt component: two authored configurations, one for each orientation, written onto a
// target component of the same object (T1) whenever the manager applies the orientation.

#include <map>
#include <optional>
#include <typeindex>

#include "corekit/Utils/ScreenAdapt/AdaptManager.h"
#include "corekit/Utils/ScreenAdapt/IAdaptBase.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace CoreKit::Util {

template <class T, class T1>
class AdaptBase : public AdaptBehaviour, public IAdaptBase {
public:
    // Missing until authored or copied from the target.
    std::optional<T> LandscapeConfig;
    std::optional<T> PortraitConfig;

    static bool IsLandscape() { return AdaptManager::IsLandscape(); }

    const std::optional<T>& CurrentConfig() const { return IsLandscape() ? LandscapeConfig : PortraitConfig; }

    // The target, looked up on first use and kept while it lives.
    engine::Ref<T1> mComponent() {
        if (!_mComponent) _mComponent = GetBehaviour<T1>();
        return _mComponent;
    }

    // The component of type T2 on this object, looked up once per type (none when absent).
    template <class T2>
    engine::Ref<T2> GetBehaviour() {
        const std::type_index key(typeid(T2));
        auto found = ComponentDict.find(key);
        if (found == ComponentDict.end())
            found = ComponentDict.emplace(key, engine::Ref<engine::Component>(GetComponent<T2>())).first;
        return found->second.template As<T2>();
    }

    void OnChange() override {
        if (const auto& config = CurrentConfig()) ApplyConfig(*config);
    }
    void OnLandscape() override {}
    void OnPortrait() override {}

    void ApplyLandscapeConfig() override {
        if (LandscapeConfig) ApplyConfig(*LandscapeConfig);
    }
    void ApplyPortraitConfig() override {
        if (PortraitConfig) ApplyConfig(*PortraitConfig);
    }
    // Record the target's present values into that configuration (made when missing).
    void Copy2LandscapeConfig() {
        if (!LandscapeConfig) LandscapeConfig.emplace();
        CopyProperty(*LandscapeConfig);
    }
    void Copy2PortraitConfig() {
        if (!PortraitConfig) PortraitConfig.emplace();
        CopyProperty(*PortraitConfig);
    }
    // The authoring tool's reset: both copies, landscape first.
    virtual void Reset() {
        Copy2LandscapeConfig();
        Copy2PortraitConfig();
    }

    virtual void ApplyConfig(const T& /*config*/) {}
    virtual void CopyProperty(T& /*config*/) {}

protected:
    AdaptBase() = default;
    // A copy keeps the authored configurations; its lookups start afresh on the copy's object.
    AdaptBase(const AdaptBase& other)
        : AdaptBehaviour(other), IAdaptBase(), LandscapeConfig(other.LandscapeConfig), PortraitConfig(other.PortraitConfig) {}

    void Awake() override {
        if (auto manager = AdaptManager::Instance())
            manager->Register(this);
        else
            engine::Debug::LogWarning("AdaptManager not exist, " + name() + " is not adapted");
    }
    void OnDestroy() override {
        if (auto manager = AdaptManager::Instance()) manager->Remove(this);
    }

private:
    engine::Ref<T1> _mComponent;
    std::map<std::type_index, engine::Ref<engine::Component>> ComponentDict;
};

}  // namespace CoreKit::Util
