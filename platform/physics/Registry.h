#pragma once

// The enabled colliders of one kind, for the queries. Internal to platform/physics.

#include <vector>

#include "engine/Component.h"

namespace engine::detail {

template <class T>
class ColliderRegistry {
public:
    static void Add(T* c) { List().emplace_back(c); }
    static void Remove(T* c) {
        std::erase_if(List(), [c](const Ref<T>& r) { return !r || r.get() == c; });
    }
    // Enabled ones on active objects, in enabling order.
    static std::vector<T*> Active() {
        std::erase_if(List(), [](const Ref<T>& r) { return !r; });
        std::vector<T*> out;
        for (auto& r : List())
            if (r->isActiveAndEnabled()) out.push_back(r.get());
        return out;
    }

private:
    static std::vector<Ref<T>>& List() {
        static auto* list = new std::vector<Ref<T>>();
        return *list;
    }
};

}  // namespace engine::detail
