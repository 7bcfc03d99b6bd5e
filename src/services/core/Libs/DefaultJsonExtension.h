#pragma once

#include <exception>
#include <string_view>

#include "engine/Debug.h"
#include "json/Json.h"
#include "services/core/Libs/JsonHelper.h"

namespace Tandelle::Services::Core::Libs {

class DefaultJsonExtension {
public:
    // The text read as a T; on any failure the exception goes to the engine log and defaultValue
    // comes back.
    template <class T>
    static T ToJsonOrDefault(std::string_view json, T defaultValue) {
        try {
            return JsonHelper::FromDocument<T>(platform::ParseJsonDocument(json));
        } catch (const std::exception& e) {
            engine::Debug::LogException(e);
            return defaultValue;
        }
    }
};

}  // namespace Tandelle::Services::Core::Libs
