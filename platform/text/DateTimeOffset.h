#pragma once

// A moment with the clock offset it was seen at, in 100 ns ticks from 0001-01-01T00:00:00 of that
// clock. Equality and order go by instant (two values at different offsets can be equal); the ISO
// 8601 text keeps the offset. Range: 0001-01-01T00:00:00 to 9999-12-31T23:59:59.9999999 in both
// the clock and UTC, offsets within ±14:00; anything outside throws std::out_of_range.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DateTimeOffset {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;

    // 0001-01-01T00:00:00+00:00.
    constexpr DateTimeOffset() = default;

    static DateTimeOffset MinValue() { return {}; }
    static DateTimeOffset MaxValue();

    // A clock reading at an offset.
    static DateTimeOffset FromClock(int year, int month, int day, int hour, int minute, int second,
                                    std::chrono::minutes offset, std::int64_t fractionTicks = 0);
    // The instant `unixSeconds` after 1970-01-01T00:00:00Z, read on a clock at `offset`.
    static DateTimeOffset FromUnixTimeSeconds(std::int64_t unixSeconds,
                                              std::chrono::minutes offset = std::chrono::minutes(0));
    static DateTimeOffset FromUnixTimeMilliseconds(std::int64_t unixMilliseconds,
                                                   std::chrono::minutes offset = std::chrono::minutes(0));
    // The device zone's offset from UTC at the instant `unixSeconds`.
    static std::chrono::minutes LocalOffsetAt(std::int64_t unixSeconds);
    static DateTimeOffset UtcNow();

    // "YYYY-MM-DDTHH:MM:SS[.f{1,7}](Z|+HH:MM|-HH:MM)"; a space may stand for the "T". Anything else,
    // or a value out of range, is nullopt.
    static std::optional<DateTimeOffset> Parse(std::string_view text);
    // "2024-05-01T08:00:00+08:00", with ".fffffff" (trailing zeros cut) when there is a fraction.
    std::string ToString() const;

    std::int64_t Ticks() const { return ticks_; }  // of the clock
    std::int64_t UtcTicks() const { return ticks_ - offsetMinutes_ * TicksPerMinute; }
    std::chrono::minutes Offset() const { return std::chrono::minutes(offsetMinutes_); }
    std::int64_t ToUnixTimeSeconds() const;

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ % TicksPerDay / (3600 * TicksPerSecond)); }
    int Minute() const { return static_cast<int>(ticks_ % (3600 * TicksPerSecond) / TicksPerMinute); }
    int Second() const { return static_cast<int>(ticks_ % TicksPerMinute / TicksPerSecond); }
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const;
    // The calendar date of the clock, at midnight, same offset.
    DateTimeOffset Date() const;

    // The same instant on another clock.
    DateTimeOffset ToOffset(std::chrono::minutes offset) const;
    DateTimeOffset ToUniversalTime() const { return ToOffset(std::chrono::minutes(0)); }
    DateTimeOffset AddTicks(std::int64_t ticks) const;
    DateTimeOffset AddSeconds(std::int64_t seconds) const;
    DateTimeOffset AddDays(std::int64_t days) const;

    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) { return a.UtcTicks() == b.UtcTicks(); }
    friend std::strong_ordering operator<=>(const DateTimeOffset& a, const DateTimeOffset& b) {
        return a.UtcTicks() <=> b.UtcTicks();
    }
    // Same instant and same offset.
    bool EqualsExact(const DateTimeOffset& other) const {
        return ticks_ == other.ticks_ && offsetMinutes_ == other.offsetMinutes_;
    }

private:
    static DateTimeOffset Make(std::int64_t clockTicks, std::int64_t offsetMinutes);

    std::int64_t ticks_ = 0;
    std::int64_t offsetMinutes_ = 0;
};

}  // namespace platform
