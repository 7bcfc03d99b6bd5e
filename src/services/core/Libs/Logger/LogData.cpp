/*
 * Builds a log entry, taking over the passed strings and stamping it through TimeUtil at the
 * moment of construction.
 */
#include "services/core/Libs/Logger/LogData.h"

#include "services/core/Libs/TimeUtil.h"

namespace Tandelle::Services::Core::Libs {

LogData::LogData(std::string data, LogType logType, std::string tag1, int tag2)
    : logType(logType),
      Tag1(std::move(tag1)),
      Tag2(tag2),
      data(std::move(data)),
      UnixTick(TimeUtil::Unix(TimeUtil::Now())) {}

}  // namespace Tandelle::Services::Core::Libs
