#pragma once

// A growable pool of clones of an inactive template. Clones are made on demand, placed under the
// template's parent with its local placement, start inactive and are never removed or reordered.
// SelfSustainingPrefab<> pools objects; SelfSustainingPrefab<T> pools a component type T (each
// unit is the T on a clone).

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"

template <class T = engine::GameObject>
class SelfSustainingPrefab {
    static constexpr bool kObjects = std::is_same_v<T, engine::GameObject>;

public:
    // Deactivates the template. Throws std::invalid_argument for a missing template.
    explicit SelfSustainingPrefab(engine::Ref<T> source) : sourcePrefab(std::move(source)) {
        if (!sourcePrefab) throw std::invalid_argument("sourcePrefab is missing");
        ObjectOf(*sourcePrefab).SetActive(false);
    }

    engine::Ref<T> sourcePrefab;
    std::vector<engine::Ref<T>> units;

    int Count() const { return static_cast<int>(units.size()); }

    // The clone at `index`, cloning until it exists; `newUnit` tells whether this call made one.
    // Throws std::out_of_range for a negative index and std::invalid_argument once the template
    // is destroyed.
    engine::Ref<T> GetUnit(int index, bool& newUnit) {
        newUnit = false;
        if (index < 0) throw std::out_of_range("index is negative");
        while (static_cast<std::size_t>(index) >= units.size()) {
            units.push_back(Clone());
            newUnit = true;
        }
        return units[static_cast<std::size_t>(index)];
    }
    engine::Ref<T> GetUnit(int index)
        requires(!kObjects)
    {
        bool newUnit = false;
        return GetUnit(index, newUnit);
    }
    std::vector<engine::Ref<T>>& GetAllUnit()
        requires(!kObjects)
    {
        return units;
    }

    void SetActiveAll(bool isActive) {
        for (const auto& unit : units)
            if (T* live = unit.get()) ObjectOf(*live).SetActive(isActive);
    }

    // Up to the count at entry: units the action adds are not visited.
    void Foreach(const std::function<void(const engine::Ref<T>&)>& action) {
        const std::size_t count = units.size();
        for (std::size_t i = 0; i < count && i < units.size(); ++i) {
            const engine::Ref<T> unit = units[i];
            action(unit);
        }
    }

private:
    static engine::GameObject& ObjectOf(T& unit) {
        if constexpr (kObjects)
            return unit;
        else
            return unit.gameObject();
    }

    engine::Ref<T> Clone() {
        T* source = sourcePrefab.get();
        if (!source) throw std::invalid_argument("sourcePrefab is destroyed");
        engine::Transform& from = ObjectOf(*source).transform();
        engine::Ref<T> clone = engine::Object::Instantiate(sourcePrefab, from.parent());
        engine::GameObject& object = ObjectOf(*clone);
        engine::Transform& to = object.transform();
        to.SetLocalPosition(from.localPosition());
        to.SetLocalScale(from.localScale());
        to.SetLocalEulerAngles(from.localEulerAngles());
        object.SetActive(false);
        return clone;
    }
};
