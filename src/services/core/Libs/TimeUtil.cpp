/*
 * Converts between Unix seconds, day numbers and local dates, and words time spans for display. A
 * DateTime here counts ticks of local wall-clock time, so the zone offset is added once, when a
 * date is made from the clock or from the epoch. Scaled and Plus do the arithmetic with overflow
 * checks, InRange keeps dates within the supported years, and all three throw std::out_of_range.
 * Split feeds the display methods.
 */
#include "services/core/Libs/TimeUtil.h"

#include <ctime>
#include <stdexcept>
#include <string>

#include "text/Format.h"

namespace Tandelle::Services::Core::Libs {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr DateTime MinDate = DateTime(std::chrono::local_days(std::chrono::year(1) / 1 / 1));
// The last tick of the year 9999; both bounds are themselves valid dates.
constexpr DateTime MaxDate = DateTime(std::chrono::local_days(std::chrono::year(10000) / 1 / 1)) - Ticks(1);

// Returns its argument so that the check can sit inside an expression.
DateTime InRange(DateTime dateTime, const char* what) {
    if (dateTime < MinDate || dateTime > MaxDate)
        throw std::out_of_range(std::string(what) + ": the date lies outside the years 1 to 9999");
    return dateTime;
}

// `count` units of `unit` as ticks.
Ticks Scaled(std::int64_t count, Ticks unit, const char* what) {
    std::int64_t ticks = 0;
    // Signed overflow is undefined behaviour in C++, so the product is checked as it is computed,
    // not afterwards.
    if (__builtin_mul_overflow(count, unit.count(), &ticks))
        throw std::out_of_range(std::string(what) + ": the span does not fit in 64-bit ticks");
    return Ticks(ticks);
}

DateTime Plus(DateTime base, Ticks span, const char* what) {
    std::int64_t ticks = 0;
    // The sum can leave 64 bits before it could be compared with the date bounds, so overflow is
    // caught first and reported as the same range error.
    if (__builtin_add_overflow(base.time_since_epoch().count(), span.count(), &ticks))
        throw std::out_of_range(std::string(what) + ": the date lies outside the years 1 to 9999");
    return InRange(DateTime(Ticks(ticks)), what);
}

// The zone's offset from UTC at the given instant (TZ as set now).
seconds OffsetAt(std::time_t instant) {
    std::tm local{};
    localtime_r(&instant, &local);
    return seconds(local.tm_gmtoff);
}

// Span components as the platform counts them: each truncated toward zero, signed like the span.
struct Parts {
    std::int64_t days, hours, minutes, seconds;
};

Parts Split(TimeSpan span) {
    const std::int64_t t = span.count();
    // For 93784 seconds this gives 1 day, 26 % 24 = 2 hours, 1563 % 60 = 3 minutes and 4 seconds;
    // the negated span gives -1, -2, -3 and -4.
    return {t / Ticks(days(1)).count(), t / Ticks(hours(1)).count() % 24, t / Ticks(minutes(1)).count() % 60,
            t / Ticks(seconds(1)).count() % 60};
}

}  // namespace

DateTime TimeUtil::Now() {
    const auto now = std::chrono::system_clock::now();
    const auto offset = OffsetAt(std::chrono::system_clock::to_time_t(now));
    return DateTime(std::chrono::duration_cast<Ticks>(now.time_since_epoch()) + offset);
}

DateTime TimeUtil::LocalEpoch() {
    // The offset is looked up for the _19700101 instant itself. Unix and ToDateTime both measure
    // from this result, so whole seconds converted there and back stay the same while the zone
    // does not change.
    const auto offset = OffsetAt(std::chrono::system_clock::to_time_t(_19700101));
    return DateTime(_19700101.time_since_epoch() + offset);
}

std::int64_t TimeUtil::Unix(DateTime dateTime) {
    // The division drops the fraction toward zero, so 1.9 seconds past the epoch gives 1.
    return (InRange(dateTime, "Unix") - LocalEpoch()).count() / Ticks(seconds(1)).count();
}

DateTime TimeUtil::ToDateTime(std::int64_t unixSeconds) {
    return Plus(LocalEpoch(), Scaled(unixSeconds, seconds(1), "ToDateTime"), "ToDateTime");
}

DateTime TimeUtil::Add2000_01_01Day(int dayIndex) {
    return Plus(startDay, Scaled(dayIndex, days(1), "Add2000_01_01Day"), "Add2000_01_01Day");
}

int TimeUtil::Subtract2000_01_01Day(DateTime dateTime) {
    // Whole days, truncated toward zero: 36 hours after startDay gives 1 and 36 hours before gives
    // -1. The range check keeps the count well within an int.
    return static_cast<int>(
        std::chrono::duration_cast<days>(InRange(dateTime, "Subtract2000_01_01Day") - startDay).count());
}

int TimeUtil::Subtract2000_01_01Day(std::int64_t unixSeconds) { return Subtract2000_01_01Day(ToDateTime(unixSeconds)); }

bool TimeUtil::AtNight(DateTime dateTime) {
    InRange(dateTime, "AtNight");
    // Flooring finds the midnight at or before the time even when the tick count is negative, so
    // the hour is always 0 to 23. 22:00 and 07:59 are night, 08:00 is not.
    const auto hour = std::chrono::floor<hours>(dateTime - std::chrono::floor<days>(dateTime)).count();
    return hour >= 22 || hour < 8;
}

DateTime TimeUtil::StartOfDay(DateTime theDate) { return std::chrono::floor<days>(InRange(theDate, "StartOfDay")); }

DateTime TimeUtil::EndOfDay(DateTime theDate) {
    // The last tick before the next midnight; for the latest valid date the result is still in
    // range.
    return std::chrono::floor<days>(InRange(theDate, "EndOfDay")) + days(1) - Ticks(1);
}

std::pair<TimeUnit, int> TimeUtil::GetTimeMaxUnitFromDay2Minute(int resetSeconds) {
    return GetTimeMaxUnitFromDay2Minute(TimeSpan(seconds(resetSeconds)));
}

// Picks the largest unit that is not zero and drops the rest: 25 hours gives 1 day, 3599 seconds
// gives 59 minutes. A positive span under a minute counts as 1 minute, so time remaining never
// shows as zero.
std::pair<TimeUnit, int> TimeUtil::GetTimeMaxUnitFromDay2Minute(TimeSpan timeSpan) {
    if (timeSpan.count() <= 0) return {TimeUnit::Invalid, 0};
    const Parts p = Split(timeSpan);
    if (p.days > 0) return {TimeUnit::Day, static_cast<int>(p.days)};
    if (p.hours > 0) return {TimeUnit::Hour, static_cast<int>(p.hours)};
    return {TimeUnit::Minute, p.minutes == 0 ? 1 : static_cast<int>(p.minutes)};
}

std::string TimeUtil::GetTimeMaxUnitFromDay2MinuteStr(std::int64_t resetSeconds) {
    // Zero or negative seconds come back as Invalid with 0, which GetUnitStr words as "0分钟".
    return GetUnitStr(GetTimeMaxUnitFromDay2Minute(Scaled(resetSeconds, seconds(1), "GetTimeMaxUnitFromDay2MinuteStr")));
}

std::string TimeUtil::GetUnitStr(std::pair<TimeUnit, int> unixDat) {
    // The minute word is the default, covering both Minute and Invalid.
    const char* word = "分钟";
    switch (unixDat.first) {
        case TimeUnit::Millsecond: word = "毫秒"; break;
        case TimeUnit::Second: word = "秒"; break;
        case TimeUnit::Hour: word = "小时"; break;
        case TimeUnit::Day: word = "日"; break;
        case TimeUnit::Week: word = "周"; break;
        case TimeUnit::Month: word = "月"; break;
        case TimeUnit::Year: word = "年"; break;
        default: break;
    }
    return std::to_string(unixDat.second) + word;
}

std::string TimeUtil::ToReadableAgeString(TimeSpan span) {
    // Only whole days count, in years of 365.25 days: 400 days is about 1.095 before formatting.
    return platform::Format("{0:0}", static_cast<double>(Split(span).days) / 365.25);
}

std::string TimeUtil::ToReadableString(TimeSpan span) {
    // The smallest 64-bit value has no positive counterpart, so the negation below would overflow.
    if (span == TimeSpan::min()) throw std::out_of_range("ToReadableString: the span has no absolute value in 64-bit ticks");
    const Parts p = Split(span);
    // The absolute parts decide which units appear, the signed ones supply the numbers: -3725
    // seconds reads "-1小时-2分钟".
    const Parts d = Split(span < TimeSpan::zero() ? -span : span);
    // Seconds above 30 round a positive minute count up: 3 minutes 31 seconds shows 4 minutes, 3
    // minutes 30 seconds shows 3.
    const bool carry = p.minutes > 0 && p.seconds > 30;
    std::string text;
    if (d.days > 0) text += std::to_string(p.days) + "天";
    if (d.hours > 0) text += std::to_string(p.hours) + "小时";
    if (d.minutes > 0) text += std::to_string(p.minutes + (carry ? 1 : 0)) + "分钟";
    // Seconds appear only when no larger unit did, so a zero span reads "0秒".
    if (text.empty()) text = std::to_string(p.seconds) + "秒";
    return text;
}

}  // namespace Tandelle::Services::Core::Libs
