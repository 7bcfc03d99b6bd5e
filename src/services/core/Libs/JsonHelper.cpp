/*
 * Forwards each document operation to the injected IJson, and the typed templates of the header
 * end up here too. Each call loads the pointer once and holds its own reference, so an Inject on
 * another thread cannot destroy the implementation in the middle of a call.
 */
#include "services/core/Libs/JsonHelper.h"

#include "services/core/Libs/Logger/LogHelper.h"

namespace Tandelle::Services::Core::Libs {

std::string JsonHelper::ToJson(const platform::JsonValue& data, bool isPretty) {
    if (auto impl = json.load()) return impl->ToJson(data, isPretty);
    LogHelper::Instance().LogError("ToJson fail, IJson is null");
    return "";
}

platform::JsonValue JsonHelper::ParseJson(std::string_view text) {
    if (auto impl = json.load()) return impl->ParseJson(text);
    LogHelper::Instance().LogError("ParseJson fail, IJson is null");
    // Becomes a JSON null, which FromDocument turns into T{} for typed callers.
    return nullptr;
}

void JsonHelper::SaveJson(const platform::JsonValue& obj, std::string_view filePath, bool isPretty) {
    if (auto impl = json.load()) return impl->SaveJson(obj, filePath, isPretty);
    LogHelper::Instance().LogError("SaveJson fail, IJson is null");
}

platform::JsonValue JsonHelper::LoadJson(std::string_view filePath) {
    if (auto impl = json.load()) return impl->LoadJson(filePath);
    LogHelper::Instance().LogError("LoadJson fail, IJson is null");
    return nullptr;
}

}  // namespace Tandelle::Services::Core::Libs
