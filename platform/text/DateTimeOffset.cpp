/*
 * Converts calendar fields, Unix time and ISO 8601 text to and from one pair of numbers: clock
 * ticks and an offset in minutes. The factories and the arithmetic all end in Make, which checks
 * the range of both the clock and the UTC reading. The range tests ahead of it keep the 64-bit
 * multiplications and sums from overflowing before Make can judge them. Calendar dates go through
 * std::chrono's day count, shifted by kUnixEpochDays so that day 0 is 0001-01-01.
 */
#include "text/DateTimeOffset.h"

#include <ctime>
#include <stdexcept>

namespace platform {
namespace {

using namespace std::chrono;

// 9999 years of 365 days plus 2,424 leap days are 3,652,059 days; one tick less is the last moment
// inside them.
constexpr std::int64_t kMaxTicks = 3'652'059LL * DateTimeOffset::TicksPerDay - 1;  // 9999-12-31T23:59:59.9999999
constexpr std::int64_t kMaxOffsetMinutes = 14 * 60;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 719'162;

// The date must be valid, which FromClock checks before it calls. 0001-01-01 gives -719,162 +
// 719,162 = 0.
constexpr std::int64_t DaysFromCivil(int y, int m, int d) {
    return static_cast<std::int64_t>(sys_days(year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d)))
                                         .time_since_epoch()
                                         .count()) +
           kUnixEpochDays;
}

// Relies on ticks never being negative, so that the division rounds down to the day. The day count
// stays below 3 million and fits an int.
year_month_day CivilOf(std::int64_t clockTicks) {
    const std::int64_t days = clockTicks / DateTimeOffset::TicksPerDay - kUnixEpochDays;
    return year_month_day(sys_days(sys_days::duration(static_cast<int>(days))));
}

// Tests the length before reading, so callers may pass a position past the end. `out` is written
// only on success.
bool Digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Fills the buffer from the right, so 7 at width 2 gives "07". The value must not be negative, the
// width at most 8; digits beyond the width are dropped.
void Put(std::string& out, int value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<std::size_t>(width));
}

}  // namespace

// Takes the clock reading, not UTC. Both must be in range: 0001-01-01T00:00 at +08:00 is refused,
// because its UTC reading would lie eight hours before the first tick.
DateTimeOffset DateTimeOffset::Make(std::int64_t clockTicks, std::int64_t offsetMinutes) {
    if (offsetMinutes < -kMaxOffsetMinutes || offsetMinutes > kMaxOffsetMinutes)
        throw std::out_of_range("DateTimeOffset: offset outside ±14:00");
    const std::int64_t utc = clockTicks - offsetMinutes * TicksPerMinute;
    if (clockTicks < 0 || clockTicks > kMaxTicks || utc < 0 || utc > kMaxTicks)
        throw std::out_of_range("DateTimeOffset: moment outside 0001-01-01 to 9999-12-31");
    DateTimeOffset v;
    v.ticks_ = clockTicks;
    v.offsetMinutes_ = offsetMinutes;
    return v;
}

DateTimeOffset DateTimeOffset::MaxValue() { return Make(kMaxTicks, 0); }

DateTimeOffset DateTimeOffset::FromClock(int y, int mo, int d, int h, int mi, int s, minutes offset,
                                         std::int64_t fractionTicks) {
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 ||
        fractionTicks < 0 || fractionTicks >= TicksPerSecond)
        throw std::out_of_range("DateTimeOffset: clock field out of range");
    // A day below 1 becomes day 0, which ok() rejects, instead of wrapping to a large unsigned
    // value. ok() also knows month lengths and leap years, so 2023-02-29 fails here.
    const year_month_day ymd = year(y) / month(static_cast<unsigned>(mo)) / day(static_cast<unsigned>(d < 1 ? 0 : d));
    if (d < 1 || !ymd.ok()) throw std::out_of_range("DateTimeOffset: no such day");
    const std::int64_t ticks = DaysFromCivil(y, mo, d) * TicksPerDay + (h * 3600LL + mi * 60LL + s) * TicksPerSecond +
                               fractionTicks;
    return Make(ticks, offset.count());
}

DateTimeOffset DateTimeOffset::FromUnixTimeSeconds(std::int64_t unixSeconds, minutes offset) {
    // Unix seconds of 0001-01-01 and 9999-12-31T23:59:59: keep the multiplication in range.
    constexpr std::int64_t lo = -kUnixEpochDays * 86'400, hi = kMaxTicks / TicksPerSecond - kUnixEpochDays * 86'400;
    if (unixSeconds < lo || unixSeconds > hi) throw std::out_of_range("DateTimeOffset: Unix seconds out of range");
    const std::int64_t utc = (unixSeconds + kUnixEpochDays * 86'400) * TicksPerSecond;
    // Make expects clock ticks, so the offset is added here and subtracted again there for the UTC
    // check.
    return Make(utc + offset.count() * TicksPerMinute, offset.count());
}

DateTimeOffset DateTimeOffset::FromUnixTimeMilliseconds(std::int64_t unixMilliseconds, minutes offset) {
    constexpr std::int64_t TicksPerMillisecond = TicksPerSecond / 1000;
    constexpr std::int64_t lo = -kUnixEpochDays * 86'400'000,
                           hi = kMaxTicks / TicksPerMillisecond - kUnixEpochDays * 86'400'000;
    if (unixMilliseconds < lo || unixMilliseconds > hi)
        throw std::out_of_range("DateTimeOffset: Unix milliseconds out of range");
    // Shifting to year 1 before scaling keeps the product non-negative; -1 becomes the last
    // millisecond of 1969.
    const std::int64_t utc = (unixMilliseconds + kUnixEpochDays * 86'400'000) * TicksPerMillisecond;
    return Make(utc + offset.count() * TicksPerMinute, offset.count());
}

// The offset is the one in force at that instant, daylight saving included. Seconds are cut off,
// so a zone at +00:19:32 gives 19 minutes; a failed conversion gives UTC.
minutes DateTimeOffset::LocalOffsetAt(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return minutes(0);
    return minutes(local.tm_gmtoff / 60);
}

DateTimeOffset DateTimeOffset::UtcNow() {
    const auto since = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(
        system_clock::now().time_since_epoch());
    return Make(since.count() + kUnixEpochDays * TicksPerDay, 0);
}

std::optional<DateTimeOffset> DateTimeOffset::Parse(std::string_view s) {
    int y, mo, d, h, mi, sec;
    // The size test must come before s[4]: from there on every fixed position up to 18 can be read
    // without a check of its own.
    if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !Digits(s, 11, 2, h) ||
        s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, sec))
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t fraction = 0;
    if (at < s.size() && s[at] == '.') {
        ++at;
        std::int64_t scale = TicksPerSecond;
        const std::size_t start = at;
        // ".25" adds 2 * 1,000,000 and 5 * 100,000 ticks. An eighth digit ends the loop and is
        // then refused, as it is no offset mark.
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 7) {
            scale /= 10;
            fraction += (s[at] - '0') * scale;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    std::int64_t offset = 0;
    if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh, om;
        // Hours are not limited here; "+15:00" passes this test and is turned down by Make.
        if (!Digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' || !Digits(s, at + 4, 2, om) || om > 59)
            return std::nullopt;
        offset = (oh * 60 + om) * (s[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != s.size()) return std::nullopt;
    // Fields of the right shape but without a meaning, such as month 13, second 60 or February 30,
    // surface as an exception, which becomes nullopt.
    try {
        return FromClock(y, mo, d, h, mi, sec, minutes(offset), fraction);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string DateTimeOffset::ToString() const {
    std::string out;
    // The longest text: 19 characters of date and time, 8 of fraction, 6 of offset.
    out.reserve(33);
    Put(out, Year(), 4);
    out += '-';
    Put(out, Month(), 2);
    out += '-';
    Put(out, Day(), 2);
    out += 'T';
    Put(out, Hour(), 2);
    out += ':';
    Put(out, Minute(), 2);
    out += ':';
    Put(out, Second(), 2);
    // A fraction other than 0 has a nonzero digit, which is what stops the trimming below:
    // 5,000,000 ticks are "5000000", then "5".
    if (std::int64_t fraction = ticks_ % TicksPerSecond; fraction != 0) {
        out += '.';
        std::string digits;
        Put(digits, static_cast<int>(fraction), 7);
        while (digits.back() == '0') digits.pop_back();
        out += digits;
    }
    // The sign is taken apart from the digits because an offset of -00:30 has 0 hours, which could
    // not carry it.
    const std::int64_t off = offsetMinutes_ < 0 ? -offsetMinutes_ : offsetMinutes_;
    out += offsetMinutes_ < 0 ? '-' : '+';
    Put(out, static_cast<int>(off / 60), 2);
    out += ':';
    Put(out, static_cast<int>(off % 60), 2);
    return out;
}

// One tick before 1970 gives -1, where plain division would give 0.
std::int64_t DateTimeOffset::ToUnixTimeSeconds() const {
    const std::int64_t t = UtcTicks() - kUnixEpochDays * TicksPerDay;
    // Whole seconds toward minus infinity, as the instant lies within that second.
    return t >= 0 ? t / TicksPerSecond : -((-t + TicksPerSecond - 1) / TicksPerSecond);
}

int DateTimeOffset::Year() const { return static_cast<int>(CivilOf(ticks_).year()); }
int DateTimeOffset::Month() const { return static_cast<int>(static_cast<unsigned>(CivilOf(ticks_).month())); }
int DateTimeOffset::Day() const { return static_cast<int>(static_cast<unsigned>(CivilOf(ticks_).day())); }

int DateTimeOffset::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<int>((ticks_ / TicksPerDay + 1) % 7);
}

// Can throw for a valid value: 0001-01-01T09:00 at +08:00 has its midnight before the first UTC
// tick.
DateTimeOffset DateTimeOffset::Date() const { return Make(ticks_ - ticks_ % TicksPerDay, offsetMinutes_); }

DateTimeOffset DateTimeOffset::ToOffset(minutes offset) const {
    return Make(UtcTicks() + offset.count() * TicksPerMinute, offset.count());
}

DateTimeOffset DateTimeOffset::AddTicks(std::int64_t ticks) const {
    // Both tests compare without adding, so extreme arguments cannot overflow. They cover the
    // clock only; Make then checks UTC.
    if ((ticks > 0 && ticks > kMaxTicks - ticks_) || (ticks < 0 && ticks < -ticks_))
        throw std::out_of_range("DateTimeOffset: moment outside 0001-01-01 to 9999-12-31");
    return Make(ticks_ + ticks, offsetMinutes_);
}

DateTimeOffset DateTimeOffset::AddSeconds(std::int64_t seconds) const {
    // Bounds the factor so that the product fits 64 bits; whether the sum is in range is left to
    // AddTicks.
    if (seconds > kMaxTicks / TicksPerSecond || seconds < -kMaxTicks / TicksPerSecond)
        throw std::out_of_range("DateTimeOffset: moment outside 0001-01-01 to 9999-12-31");
    return AddTicks(seconds * TicksPerSecond);
}

DateTimeOffset DateTimeOffset::AddDays(std::int64_t days) const {
    if (days > kMaxTicks / TicksPerDay || days < -kMaxTicks / TicksPerDay)
        throw std::out_of_range("DateTimeOffset: moment outside 0001-01-01 to 9999-12-31");
    return AddTicks(days * TicksPerDay);
}

}  // namespace platform
