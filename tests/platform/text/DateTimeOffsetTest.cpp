/*
 * Checks date and time values that carry a UTC offset: reading and writing ISO text, comparing by
 * instant, calendar fields and the limits of the range. Text that cannot be read yields an empty
 * result, while arithmetic or Unix times that leave the range throw. The valid range runs from the
 * start of year 1 to the end of year 9999, measured in UTC.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "text/DateTimeOffset.h"

namespace {

using platform::DateTimeOffset;
using std::chrono::minutes;

TEST(DateTimeOffset, ReadsAndWritesIsoTextKeepingTheOffset) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: refused
    };
    // Output has one fixed form: a blank separator becomes T, Z becomes +00:00, and a fraction is
    // written only when it is not zero. Seven fraction digits survive unchanged, and an offset of
    // 15 hours is refused.
    const Case cases[] = {
        {"2024-05-01T08:00:00+08:00", "2024-05-01T08:00:00+08:00"},
        {"2024-05-01T00:00:00Z", "2024-05-01T00:00:00+00:00"},
        {"2024-05-01 00:00:00.1234567-05:30", "2024-05-01T00:00:00.1234567-05:30"},
        {"0001-01-01T00:00:00+00:00", "0001-01-01T00:00:00+00:00"},
        {"9999-12-31T23:59:59.9999999+00:00", "9999-12-31T23:59:59.9999999+00:00"},
        {"2024-02-30T00:00:00Z", nullptr},
        {"0001-01-01T00:00:00+01:00", nullptr},  // before the minimum in UTC
        {"2024-05-01T08:00:00", nullptr},        // no offset
        {"2024-05-01T08:00:00+15:00", nullptr},
        {"2024-05-01T08:00:00Zjunk", nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = DateTimeOffset::Parse(c.in);
        if (!c.out) {
            EXPECT_FALSE(parsed) << c.in;
            continue;
        }
        ASSERT_TRUE(parsed) << c.in;
        EXPECT_EQ(parsed->ToString(), c.out);
    }
}

TEST(DateTimeOffset, ComparesByInstant) {
    const auto east = *DateTimeOffset::Parse("2024-05-01T08:00:00+08:00");
    const auto utc = *DateTimeOffset::Parse("2024-05-01T00:00:00Z");
    // 08:00 at +08:00 is midnight UTC, so the two are equal as instants. EqualsExact also looks at
    // the offset and tells them apart.
    EXPECT_EQ(east, utc);
    EXPECT_FALSE(east.EqualsExact(utc));
    EXPECT_LT(utc, utc.AddTicks(1));
    EXPECT_EQ(east.ToUnixTimeSeconds(), 1714521600);
    // The offset changes only the clock reading: 480 minutes move midnight UTC to 08:00.
    EXPECT_EQ(DateTimeOffset::FromUnixTimeSeconds(1714521600, minutes(480)).ToString(), "2024-05-01T08:00:00+08:00");
    EXPECT_EQ(DateTimeOffset::FromUnixTimeSeconds(-1).ToString(), "1969-12-31T23:59:59+00:00");
    // Times before 1970 must come back unchanged and not be rounded towards zero.
    EXPECT_EQ(DateTimeOffset::FromUnixTimeSeconds(-1).ToUnixTimeSeconds(), -1);
}

TEST(DateTimeOffset, CalendarFieldsAndRange) {
    const auto d = *DateTimeOffset::Parse("2024-05-01T23:30:00-02:00");
    EXPECT_EQ(d.DayOfWeek(), 3);  // a Wednesday on its own clock
    // 23:30 at -02:00 is 01:30 UTC on the next day, hence Thursday.
    EXPECT_EQ(d.ToUniversalTime().DayOfWeek(), 4);
    // Clears the time of day on the value's own clock and keeps its offset.
    EXPECT_EQ(d.Date().ToString(), "2024-05-01T00:00:00-02:00");
    EXPECT_EQ(DateTimeOffset().DayOfWeek(), 1);  // 0001-01-01 was a Monday
    EXPECT_EQ(DateTimeOffset::MinValue().ToString(), "0001-01-01T00:00:00+00:00");
    EXPECT_THROW(DateTimeOffset::MaxValue().AddTicks(1), std::out_of_range);
    EXPECT_THROW(DateTimeOffset().AddSeconds(-1), std::out_of_range);
    // Too large to scale to ticks in 64 bits, so the range must be checked before a product can
    // wrap into a valid date.
    EXPECT_THROW(DateTimeOffset::FromUnixTimeSeconds(INT64_MAX), std::out_of_range);
    EXPECT_THROW(DateTimeOffset().AddDays(INT64_MIN), std::out_of_range);
}

TEST(DateTimeOffset, FromUnixMillisecondsToTheEdgesOfTheRange) {
    EXPECT_EQ(DateTimeOffset::FromUnixTimeMilliseconds(0).ToString(), "1970-01-01T00:00:00+00:00");
    // One millisecond before the epoch falls in the previous day, and the trailing zeros of the
    // fraction are dropped.
    EXPECT_EQ(DateTimeOffset::FromUnixTimeMilliseconds(-1).ToString(), "1969-12-31T23:59:59.999+00:00");
    EXPECT_EQ(DateTimeOffset::FromUnixTimeMilliseconds(-62'135'596'800'000).ToString(), "0001-01-01T00:00:00+00:00");
    EXPECT_EQ(DateTimeOffset::FromUnixTimeMilliseconds(253'402'300'799'999).ToString(),
              "9999-12-31T23:59:59.999+00:00");
    EXPECT_EQ(DateTimeOffset::FromUnixTimeMilliseconds(0, std::chrono::hours(8)).ToString(), "1970-01-01T08:00:00+08:00");
    // One millisecond beyond each edge, then the extremes of the type, where scaling would
    // overflow.
    const std::int64_t outside[] = {-62'135'596'800'001, 253'402'300'800'000, INT64_MIN, INT64_MAX};
    for (std::int64_t bad : outside)
        EXPECT_THROW(DateTimeOffset::FromUnixTimeMilliseconds(bad), std::out_of_range) << bad;
}

}  // namespace
