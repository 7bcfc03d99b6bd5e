/*
 * A plain record of four settings, with the list that ties each to its JSON key.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "corekit/Sdk/Config/ConfigEnums.h"
#include "json/JsonFields.h"

namespace CoreKit::Config {

struct iOSConfigData {
    EiOSArea Local = EiOSArea::iOS_CN;
    // Optional, so that no text at all stays distinct from an empty text.
    std::optional<std::string> ConfigName;
    std::optional<std::string> TitleName;
    std::int32_t index = 0;

    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        // Local travels as its enumerator's name, so renaming an enumerator changes the JSON.
        return std::tuple{JsonMember("Local", &iOSConfigData::Local, platform::JsonEnumByName{}),
                          JsonMember("ConfigName", &iOSConfigData::ConfigName),
                          JsonMember("TitleName", &iOSConfigData::TitleName), JsonMember("index", &iOSConfigData::index)};
    }
};

}  // namespace CoreKit::Config
