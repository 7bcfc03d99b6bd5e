/*
 * Turns JSON documents into text and back and moves that text to and from files; saving goes
 * through ToJson and loading through ParseJson, so files and strings share one format.
 */
#include "services/core/Libs/DefaultJson.h"

#include "json/Json.h"
#include "services/core/Libs/CacheAdaptor/DataHelper.h"

namespace Tandelle::Services::Core::Libs {

std::string DefaultJson::ToJson(const platform::JsonValue& data, bool isPretty) {
    return platform::DumpJson(data, isPretty ? 2 : -1);
}

platform::JsonValue DefaultJson::ParseJson(std::string_view json) { return platform::ParseJsonDocument(json); }

void DefaultJson::SaveJson(const platform::JsonValue& obj, std::string_view filePath, bool isPretty) {
    // The whole text is built before WriteFile is called, so an exception from ToJson leaves the
    // file untouched.
    DataHelper::Instance().WriteFile(filePath, ToJson(obj, isPretty));
}

platform::JsonValue DefaultJson::LoadJson(std::string_view filePath) {
    return ParseJson(DataHelper::Instance().ReadFile(filePath));
}

}  // namespace Tandelle::Services::Core::Libs
