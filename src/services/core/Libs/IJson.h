#pragma once

// The JSON implementation behind JsonHelper. It works on the JSON document; JsonHelper converts
// documents to and from records with their member tables (json/JsonFields.h).

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {
using JsonValue = nlohmann::ordered_json;
}

namespace Tandelle::Services::Core::Libs {

class IJson {
public:
    virtual ~IJson() = default;
    virtual std::string ToJson(const platform::JsonValue& data, bool isPretty) = 0;
    virtual platform::JsonValue ParseJson(std::string_view json) = 0;
    virtual void SaveJson(const platform::JsonValue& obj, std::string_view filePath, bool isPretty) = 0;
    virtual platform::JsonValue LoadJson(std::string_view filePath) = 0;
};

}  // namespace Tandelle::Services::Core::Libs
