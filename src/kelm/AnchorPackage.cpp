/*
 * Turns the stored lists into lookup maps on first read and returns the kept copies afterwards.
 * Entries added to a list after that first read do not reach its map.
 */
#include "kelm/AnchorPackage.h"

#include "engine/Debug.h"

namespace {

template <class Units, class Map, class Value>
void BuildMap(const char* package, const Units& units, Map& map, Value value) {
    for (const auto& unit : units)
        if (!map.emplace(unit.name, value(unit)).second)
            engine::Debug::LogWarning(std::string(package) + " lists the name \"" + unit.name.substr(0, 128) +
                                      "\" more than once; the first entry is kept");
}

}  // namespace

const std::map<std::string, engine::Vector2>& AnchorPackage::dic() {
    if (!built_) {
        built_ = true;
        BuildMap("AnchorPackage", data, dic_, [](const StringAnchorUnit& u) { return u.anchor; });
    }
    return dic_;
}

const std::vector<engine::Vector2>& AnchorPackage::DataArray() {
    // An empty array with non-empty data means not built yet, so no flag is needed. Duplicates
    // stay: names a, b, a give three anchors here but two in dic().
    if (!array_.empty() || data.empty()) return array_;
    for (const auto& unit : data) array_.push_back(unit.anchor);
    return array_;
}

const std::map<std::string, engine::Ref<engine::GameObject>>& PrefabPackage::dic() {
    if (!built_) {
        built_ = true;
        BuildMap("PrefabPackage", data, dic_, [](const StringPrefabUnit& u) { return u.prefab; });
    }
    return dic_;
}
