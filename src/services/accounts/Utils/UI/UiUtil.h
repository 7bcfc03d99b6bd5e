#pragma once

// Small helpers over UI objects.

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Tandelle::Services::Accounts::Utils {

class UiUtil {
public:
    template <class T>
    static engine::Ref<T> GetOrAddComponent(engine::Transform& transform) {
        auto& object = transform.gameObject();
        if (auto existing = object.GetComponent<T>()) return existing;
        return object.AddComponent<T>();
    }
};

}  // namespace Tandelle::Services::Accounts::Utils
