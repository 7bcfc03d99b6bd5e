#pragma once

// The enabled colliders of one kind, for the queries. Internal to platform/physics.

#include <cstddef>
#include <utility>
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
        std::vector<T*> out;
        ForEachActive([&out](T& c) { out.push_back(&c); });
        return out;
    }
    // The same walk without a copy, for queries that must not allocate. `visit` must not enable
    // or disable colliders.
    template <class F>
    static void ForEachActive(F&& visit) {
        std::erase_if(List(), [](const Ref<T>& r) { return !r; });
        for (auto& r : List())
            if (r->isActiveAndEnabled()) visit(*r);
    }

private:
    static std::vector<Ref<T>>& List() {
        static auto* list = new std::vector<Ref<T>>();
        return *list;
    }
};

// Keeps the nearest hits in `results` (nearest first, ties in arrival order); answers the new count.
template <class Hit, class Results>
std::size_t KeepNearest(Results& results, std::size_t count, Hit hit) {
    std::size_t at = count;
    while (at > 0 && results[at - 1].distance > hit.distance) --at;
    if (at >= results.size()) return count;
    const std::size_t last = count < results.size() ? count : results.size() - 1;
    for (std::size_t i = last; i > at; --i) results[i] = results[i - 1];
    results[at] = std::move(hit);
    return count < results.size() ? count + 1 : count;
}

}  // namespace engine::detail
