#pragma once

// A component base with one persistent instance per type T: found in the loaded scenes, or made
// on an object "(singleton) <full name of T>" that survives scene loads. The instance's object
// goes when the application quits; a later Inst makes a new one.

#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace CoreKit {

// "Game.Profile" for Game::Profile: the namespace-qualified name with dots.
std::string FullTypeName(const std::type_info& type);

template <class T>
class Singleton : public engine::Component {
public:
    static engine::Ref<T> Inst() {
        std::lock_guard lock(_lock());
        engine::Ref<T>& instance = _instance();
        if (instance) return instance;
        const auto found = engine::Object::FindObjectsOfType<T>();
        if (found.size() > 1)
            engine::Debug::LogError(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
                "scene might fix it.");
        if (!found.empty()) {
            instance = found.front();
            return instance;
        }
        auto object = engine::GameObject::Create("(singleton) " + FullTypeName(typeid(T)));
        instance = object->template AddComponent<T>();
        engine::Object::DontDestroyOnLoad(object);
        return instance;
    }

protected:
    void OnApplicationQuit() override {
        std::lock_guard lock(_lock());
        engine::Ref<T>& instance = _instance();
        if (!instance) return;
        // At once: the frame loop stops after the quit, so a deferred destroy would never run.
        engine::Object::DestroyImmediate(&instance->gameObject());
        instance.reset();
    }

private:
    static engine::Ref<T>& _instance() {
        static engine::Ref<T> instance;
        return instance;
    }
    static std::recursive_mutex& _lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

}  // namespace CoreKit
