#pragma once

// The JSON implementation the service front installs: the platform's JSON reader and writer,
// indented with two spaces when pretty; files go through DataHelper.

#include "services/core/Libs/IJson.h"

namespace Tandelle::Services::Core::Libs {

class DefaultJson : public IJson {
public:
    std::string ToJson(const platform::JsonValue& data, bool isPretty) override;
    platform::JsonValue ParseJson(std::string_view json) override;
    void SaveJson(const platform::JsonValue& obj, std::string_view filePath, bool isPretty) override;
    platform::JsonValue LoadJson(std::string_view filePath) override;
};

}  // namespace Tandelle::Services::Core::Libs
