#pragma once

// One entry of the in-memory log. Its text form is the message alone.

#include <cstdint>
#include <string>
#include <tuple>

#include "json/JsonFields.h"

namespace Tandelle::Services::Core::Libs {

enum class LogType { Log = 0, Warning = 1, Error = 2 };

class LogData {
public:
    // Stamped with the Unix seconds of the current local time.
    explicit LogData(std::string data = "", LogType logType = LogType::Log, std::string tag1 = "", int tag2 = -1);

    LogType logType;
    std::string Tag1;
    int Tag2;
    std::string data;
    std::int64_t UnixTick;

    const std::string& ToString() const { return data; }

    // Members missing from a stored entry keep the constructor's values (UnixTick: the reading time).
    static constexpr auto JsonMembers() {
        using platform::JsonMember;
        return std::tuple{
            JsonMember("logType", &LogData::logType),
            JsonMember("Tag1", &LogData::Tag1),
            JsonMember("Tag2", &LogData::Tag2),
            JsonMember("data", &LogData::data),
            JsonMember("UnixTick", &LogData::UnixTick),
        };
    }
};

}  // namespace Tandelle::Services::Core::Libs
