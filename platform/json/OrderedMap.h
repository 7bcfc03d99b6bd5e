#pragma once

// A map that enumerates in insertion order, as the records' text-to-text parameter maps must
// (signatures are built by walking them, and files keep the order they were read in).
// Lookups are linear: these maps hold a handful of entries.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

template <class K, class V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& item : items) insert_or_assign(item.first, item.second);
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    template <class Key>
    iterator find(const Key& key) {
        return std::find_if(items_.begin(), items_.end(), [&](const value_type& v) { return v.first == key; });
    }
    template <class Key>
    const_iterator find(const Key& key) const {
        return std::find_if(items_.begin(), items_.end(), [&](const value_type& v) { return v.first == key; });
    }
    template <class Key>
    bool contains(const Key& key) const {
        return find(key) != end();
    }

    V& operator[](const K& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    template <class Key>
    const V& at(const Key& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at: no such key");
        return it->second;
    }

    // Adds at the end; false (and nothing changed) when the key is already there.
    bool insert(K key, V value) {
        if (contains(key)) return false;
        items_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Replaces in place, or adds at the end.
    void insert_or_assign(K key, V value) {
        auto it = find(key);
        if (it != end()) it->second = std::move(value);
        else items_.emplace_back(std::move(key), std::move(value));
    }
    template <class Key>
    bool erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return false;
        items_.erase(it);
        return true;
    }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    std::vector<value_type> items_;
};

}  // namespace platform
