#pragma once

// Stored assets that map names to anchor points or to object templates. The maps are built on the
// first read and kept; a name listed twice keeps its first entry (one warning).

#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Vector.h"

struct StringAnchorUnit {
    std::string name;
    engine::Vector2 anchor;
};

class AnchorPackage {
public:
    std::vector<StringAnchorUnit> data;

    const std::map<std::string, engine::Vector2>& dic();
    // The anchors in list order.
    const std::vector<engine::Vector2>& DataArray();

private:
    bool built_ = false;
    std::map<std::string, engine::Vector2> dic_;
    std::vector<engine::Vector2> array_;
};

struct StringPrefabUnit {
    std::string name;
    engine::Ref<engine::GameObject> prefab;
};

class PrefabPackage {
public:
    std::vector<StringPrefabUnit> data;

    const std::map<std::string, engine::Ref<engine::GameObject>>& dic();

private:
    bool built_ = false;
    std::map<std::string, engine::Ref<engine::GameObject>> dic_;
};
