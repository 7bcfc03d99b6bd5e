#pragma once

// Date-time helpers over local wall-clock times with 100 ns ticks. Unix seconds here follow the
// epoch converted to local time by the offset the zone had at the epoch itself (not the offset of
// the date at hand), so they stay consistent with the values this system has always stored.
// Dates outside the years 1 to 9999, and spans beyond 64-bit ticks, throw std::out_of_range.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace Tandelle::Services::Core::Libs {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TimeSpan = Ticks;
using DateTime = std::chrono::local_time<Ticks>;  // a wall-clock time without a zone

enum class TimeUnit { Invalid = 0, Millsecond = 1, Second = 2, Minute = 3, Hour = 4, Day = 5, Week = 6, Month = 7, Year = 8 };

class TimeUtil {
public:
    static constexpr DateTime startDay = DateTime(std::chrono::local_days(std::chrono::year(2000) / 1 / 1));
    static constexpr std::chrono::sys_time<Ticks> _19700101{};

    // The current local wall-clock time (the zone's offset now).
    static DateTime Now();
    // 1970-01-01 00:00:00 UTC as a local wall-clock time.
    static DateTime LocalEpoch();

    static std::int64_t Unix(DateTime dateTime);
    static DateTime ToDateTime(std::int64_t unixSeconds);
    static DateTime Add2000_01_01Day(int dayIndex);
    static int Subtract2000_01_01Day(DateTime dateTime);
    static int Subtract2000_01_01Day(std::int64_t unixSeconds);
    static bool AtNight(DateTime dateTime);
    static DateTime StartOfDay(DateTime theDate);
    static DateTime EndOfDay(DateTime theDate);

    static std::pair<TimeUnit, int> GetTimeMaxUnitFromDay2Minute(int resetSeconds);
    static std::pair<TimeUnit, int> GetTimeMaxUnitFromDay2Minute(TimeSpan timeSpan);
    static std::string GetTimeMaxUnitFromDay2MinuteStr(std::int64_t resetSeconds);
    static std::string GetUnitStr(std::pair<TimeUnit, int> unixDat);
    static std::string ToReadableAgeString(TimeSpan span);
    static std::string ToReadableString(TimeSpan span);
};

}  // namespace Tandelle::Services::Core::Libs
