#pragma once

// Tells whether an occurrence of a key repeats within `interval` seconds of the scaled game clock.

#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "engine/Time.h"

namespace Kelm {

template <class T, class Hash = std::hash<T>, class KeyEqual = std::equal_to<T>>
class RepeatCheck {
public:
    // Not greater than 0: a key once seen stays a repeat for ever.
    float interval = -1;

    // Whether this occurrence of `t` is a repeat. An unknown key is stored and answers
    // `ignoreFirstTime`; the window runs from the last accepted occurrence.
    bool Item(const T& t, bool ignoreFirstTime = false) {
        const float now = engine::Time::time();
        auto it = dic.find(t);
        if (it == dic.end()) {
            dic.emplace(t, now);
            return ignoreFirstTime;
        }
        if (interval <= 0) return true;
        if (now - it->second > interval) {
            it->second = now;
            return false;
        }
        return true;
    }
    bool operator[](const T& t) { return Item(t); }

    // Throws std::invalid_argument, changing nothing, when `t` is already stored.
    void Add(const T& t) {
        if (!dic.emplace(t, engine::Time::time()).second)
            throw std::invalid_argument("An item with the same key has already been added.");
    }
    void FlushTime(const T& t) { dic.insert_or_assign(t, engine::Time::time()); }
    void Remove(const T& t) { dic.erase(t); }
    bool ContainsKey(const T& t) const { return dic.find(t) != dic.end(); }
    // Seconds since `t` was stored, -1 when it is not.
    float TimeOf(const T& t) const {
        auto it = dic.find(t);
        return it == dic.end() ? -1.0f : engine::Time::time() - it->second;
    }
    void Clear() { dic.clear(); }

private:
    std::unordered_map<T, float, Hash, KeyEqual> dic;
};

}  // namespace Kelm
