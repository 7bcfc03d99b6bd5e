#pragma once

// A list of records kept as JSON text in the stored settings (for the payments' .cpp files only:
// it brings in the JSON machinery).

#include <string>
#include <string_view>
#include <vector>

#include "engine/Debug.h"
#include "json/Json.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/CacheAdaptor/SdkCache.h"

namespace Tandelle::Services::Accounts::Features::detail {

// A missing entry reads as empty. One that cannot be read is set aside under `asideTag` and the list
// starts over: what is recorded from now on is never lost to it.
template <class T>
std::vector<T> ReadStoredList(Core::Libs::SdkCache& cache, std::string_view tag, std::string_view asideTag) {
    const std::string text = cache.GetString(tag);
    if (text.empty()) return {};
    try {
        const platform::JsonValue json = platform::ParseJsonDocument(text);
        if (json.is_null()) return {};
        return platform::FromJsonValue<std::vector<T>>(json);
    } catch (const std::exception& e) {
        engine::Debug::LogError("the stored list \"" + std::string(tag) + "\" cannot be read and is set aside: " + e.what());
        cache.SetString(asideTag, text);
        cache.Delete(tag);
        Core::Libs::DataHelper::Instance().Save();
        return {};
    }
}

// Written whole and flushed at once: a kill right after keeps it.
template <class T>
void SaveStoredList(Core::Libs::SdkCache& cache, std::string_view tag, const std::vector<T>& list) {
    cache.SetString(tag, platform::ToJson(list));
    Core::Libs::DataHelper::Instance().Save();
}

}  // namespace Tandelle::Services::Accounts::Features::detail
