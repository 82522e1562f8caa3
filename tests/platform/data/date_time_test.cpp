/*
 * Pins down DateTime's text form, its arithmetic and its link to the process time zone. A value
 * pairs local wall-clock ticks of 100 ns, counted from the start of year 1, with an offset in
 * minutes, and UTC ticks are the local ones minus that offset. Most tests go from text through
 * parsed() to a value, check it, and format it back. The zone tests change TZ for the whole
 * process, so their fixture puts it back afterwards.
 */
#include "platform/data/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace ls {
namespace {

// A refused text is recorded as a failure without ending the test, and a default DateTime is
// returned, so calls can be chained inside expressions. ASSERT_TRUE would not compile here, since
// it needs a function returning void.
DateTime parsed(std::string_view text) {
    const auto t = parseRoundTrip(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(DateTime{});
}

TEST(DateTimeTest, NowRoundTripsThroughText) {
    const DateTime now = DateTime::now();
    // unixTicks must count in UTC: local ticks at +01:00 would be 3600 seconds off. std::time
    // drops the fraction of a second, so even a correct value can differ by almost one; the
    // tolerance of 2 covers that.
    EXPECT_NEAR(static_cast<double>(now.unixTicks()) / DateTime::kTicksPerSecond,
                static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_EQ(now.offsetMinutes, DateTime::localOffsetMinutesAt(now.utcTicks()));

    const std::string text = formatRoundTrip(now);
    const auto back = parseRoundTrip(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->ticks, now.ticks);
    EXPECT_EQ(back->offsetMinutes, now.offsetMinutes);
    EXPECT_EQ(formatRoundTrip(*back), text);
}

TEST(DateTimeTest, KnownValuesParseToTheirFieldsAndFormatBack) {
    struct Case {
        const char* text;
        // Local ticks, not UTC: the +01:00 and -05:30 rows show the same clock time and so share
        // one number, though they are different instants.
        std::int64_t ticks;
        std::int32_t offset;
        DateTime::Fields fields;
        const char* formatted;  // null: the same text
    };
    // The rows cover both ends of the range, both offset limits of 14 hours, and two spellings of
    // zero, Z and -00:00, which are written back as +00:00. The row at 10:00 on the first day with
    // +10:00 is the earliest instant allowed: 600 minutes of local ticks less a 600 minute offset
    // is UTC tick 0.
    const Case cases[] = {
        {"2026-12-23T18:30:57.1234567+01:00",
         639336474571234567,
         60,
         {2026, 12, 23, 18, 30, 57, 1234567},
         nullptr},
        {"2026-12-23T18:30:57.1234567-05:30",
         639336474571234567,
         -330,
         {2026, 12, 23, 18, 30, 57, 1234567},
         nullptr},
        {"2026-12-23T18:30:57.1234567Z",
         639336474571234567,
         0,
         {2026, 12, 23, 18, 30, 57, 1234567},
         "2026-12-23T18:30:57.1234567+00:00"},
        {"2026-12-23T18:30:57.1234567-00:00",
         639336474571234567,
         0,
         {2026, 12, 23, 18, 30, 57, 1234567},
         "2026-12-23T18:30:57.1234567+00:00"},
        {"1970-01-01T00:00:00.0000000+00:00",
         DateTime::kUnixEpochTicks,
         0,
         {1970, 1, 1, 0, 0, 0, 0},
         nullptr},
        {"0001-01-01T00:00:00.0000000+00:00", 0, 0, {1, 1, 1, 0, 0, 0, 0}, nullptr},
        {"0001-01-01T10:00:00.0000000+10:00",
         10 * 3600 * DateTime::kTicksPerSecond,
         600,
         {1, 1, 1, 10, 0, 0, 0},
         nullptr},
        {"9999-12-31T23:59:59.9999999+00:00",
         DateTime::kMaxTicks,
         0,
         {9999, 12, 31, 23, 59, 59, 9999999},
         nullptr},
        {"2024-02-29T00:00:00.0000000+14:00", 638447616000000000, 840, {2024, 2, 29, 0, 0, 0, 0}, nullptr},
        {"2024-02-29T00:00:00.0000000-14:00", 638447616000000000, -840, {2024, 2, 29, 0, 0, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DateTime t = parsed(c.text);
        EXPECT_EQ(t.ticks, c.ticks);
        EXPECT_EQ(t.offsetMinutes, c.offset);
        // For +01:00 this takes 60 minutes off the local ticks; for -05:30 it adds 330.
        EXPECT_EQ(t.utcTicks(), c.ticks - c.offset * DateTime::kTicksPerMinute);
        const DateTime::Fields f = t.fields();
        EXPECT_EQ(f.year, c.fields.year);
        EXPECT_EQ(f.month, c.fields.month);
        EXPECT_EQ(f.day, c.fields.day);
        EXPECT_EQ(f.hour, c.fields.hour);
        EXPECT_EQ(f.minute, c.fields.minute);
        EXPECT_EQ(f.second, c.fields.second);
        EXPECT_EQ(f.fraction, c.fields.fraction);
        EXPECT_EQ(formatRoundTrip(t), c.formatted ? c.formatted : c.text);
        // The reverse direction: the fields and offset alone must rebuild the same value, down to
        // the last fraction digit.
        EXPECT_EQ(DateTime::fromFields(c.fields, c.offset), t);
    }
}

TEST(DateTimeTest, LeapDaysFollowTheGregorianRules) {
    EXPECT_TRUE(parseRoundTrip("2000-02-29T12:00:00.0000000+00:00"));  // divisible by 400
    EXPECT_TRUE(parseRoundTrip("2024-02-29T12:00:00.0000000+00:00"));
    EXPECT_FALSE(parseRoundTrip("1900-02-29T12:00:00.0000000+00:00"));  // divisible by 100
    EXPECT_FALSE(parseRoundTrip("2023-02-29T12:00:00.0000000+00:00"));

    // The same step of 86400 seconds lands on 29 February in 2024 but on 1 March in 2023, and the
    // +02:00 offset survives it.
    EXPECT_EQ(formatRoundTrip(parsed("2024-02-28T12:00:00.0000000+02:00").addSeconds(86400)),
              "2024-02-29T12:00:00.0000000+02:00");
    EXPECT_EQ(formatRoundTrip(parsed("2023-02-28T12:00:00.0000000+02:00").addSeconds(86400)),
              "2023-03-01T12:00:00.0000000+02:00");
    // Two days, because 29 February lies between the dates.
    EXPECT_EQ(parsed("2024-03-01T00:00:00.0000000Z").wholeDaysSince(parsed("2024-02-28T00:00:00.0000000Z")),
              2);
}

TEST(DateTimeTest, MalformedTextIsRejected) {
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal, so the texts with a zero byte reach the
    // parser whole. Built from a plain pointer, the one ending in \0 would be cut to a valid text
    // and the check would fail. The literal with \x00 is split in two because a hex escape would
    // otherwise swallow the digits 567 after it.
    const std::string_view cases[] = {
        ""sv,
        "2026-12-23"sv,
        "2026-12-23T18:30:57"sv,
        "2026-12-23 18:30:57.1234567+01:00"sv,
        "2026-12-23t18:30:57.1234567+01:00"sv,
        "2026/12/23T18:30:57.1234567+01:00"sv,
        "2026-12-23T18.30.57.1234567+01:00"sv,
        "2026-12-23T18:30:57,1234567+01:00"sv,
        "2026-13-01T00:00:00.0000000+01:00"sv,
        "2026-00-01T00:00:00.0000000+01:00"sv,
        "2026-04-31T00:00:00.0000000+01:00"sv,
        "2026-04-00T00:00:00.0000000+01:00"sv,
        "2026-12-23T24:00:00.0000000+01:00"sv,
        "2026-12-23T18:60:00.0000000+01:00"sv,
        "2026-12-23T18:30:60.0000000+01:00"sv,
        "0000-01-01T00:00:00.0000000+00:00"sv,
        "2026-1a-23T18:30:57.1234567+01:00"sv,
        "2026-12-23T18:30:57.123456+01:00"sv,
        "2026-12-23T18:30:57.12345678+01:00"sv,
        "2026-12-23T18:30:57.+01:00"sv,
        "2026-12-23T18:30:57.1234567+14:01"sv,
        "2026-12-23T18:30:57.1234567-15:00"sv,
        "2026-12-23T18:30:57.1234567+01:60"sv,
        "2026-12-23T18:30:57.1234567+0100"sv,
        "2026-12-23T18:30:57.1234567+1:00"sv,
        "2026-12-23T18:30:57.1234567 01:00"sv,
        "2026-12-23T18:30:57.1234567+01:00 "sv,
        "2026-12-23T18:30:57.1234567+01:00Z"sv,
        "2026-12-23T18:30:57.1234567z"sv,
        "2026-12-23T18:30:57.1234567ZZ"sv,
        " 2026-12-23T18:30:57.1234567+01:00"sv,
        "+2026-12-23T18:30:57.1234567+01:00"sv,
        "2026-12-23T18:30:57.1234567+01:00\0"sv,
        "2026-12-23T18:30:57.1234\x00"
        "567+01:00"sv,
        "0001-01-01T00:00:00.0000000+01:00"sv,  // before year 1 in UTC
        "9999-12-31T23:59:59.9999999-01:00"sv,  // after year 9999 in UTC
    };
    for (std::string_view text : cases) {
        // string_view need not end in a zero byte, so the trace gets its own string.
        SCOPED_TRACE(std::string(text));
        EXPECT_FALSE(parseRoundTrip(text).has_value());
    }
}

TEST(DateTimeTest, DifferencesCompareInstantsWhateverTheOffsets) {
    struct Case {
        const char* later;
        const char* earlier;
        double seconds;
        // Rounded down, not towards zero: -129600 seconds is -1.5 days and gives -2, while 136800
        // seconds is about 1.58 days and gives 1. The calendar dates play no part once offsets
        // differ.
        std::int64_t days;
    };
    const Case cases[] = {
        {"2026-03-01T00:30:00.0000000+01:00", "2026-02-28T23:30:00.0000000Z", 0.0, 0},
        // A day apart on the calendar, fourteen hours apart in time.
        {"2026-01-02T00:00:00.0000000+05:00", "2026-01-01T00:00:00.0000000-05:00", 50400.0, 0},
        {"2026-01-03T00:00:00.0000000+05:00", "2026-01-01T00:00:00.0000000-05:00", 136800.0, 1},
        {"2026-01-01T00:00:00.0000000+00:00", "2026-01-02T12:00:00.0000000+00:00", -129600.0, -2},
        {"2025-01-01T00:00:00.0000000+00:00", "2024-01-01T00:00:00.0000000+00:00", 366 * 86400.0, 366},
        {"2026-01-01T00:00:00.5000000+00:00", "2026-01-01T00:00:00.0000001+00:00", 0.4999999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.later) + " since " + c.earlier);
        const DateTime later = parsed(c.later);
        const DateTime earlier = parsed(c.earlier);
        EXPECT_DOUBLE_EQ(later.totalSecondsSince(earlier), c.seconds);
        EXPECT_EQ(later.wholeDaysSince(earlier), c.days);
        // Only the first row is one instant: 00:30 at +01:00 is 23:30 UTC on the day before.
        EXPECT_EQ(later.sameInstant(earlier), c.seconds == 0.0);
    }
}

TEST(DateTimeTest, ArithmeticKeepsTheOffsetAndStaysInRange) {
    const DateTime t = parsed("2026-12-23T18:30:57.1234567+01:00");
    // 57.1234567 plus 3.5 seconds carries into the next minute, giving 18:31:00.6234567.
    EXPECT_EQ(formatRoundTrip(t.addSeconds(3.5)), "2026-12-23T18:31:00.6234567+01:00");
    // Seconds round to the nearest tick: 0.4 of a tick vanishes here, and 0.6 of a tick on the
    // next line becomes a whole one.
    EXPECT_EQ(formatRoundTrip(t.addSeconds(-0.00000004)), "2026-12-23T18:30:57.1234567+01:00");
    EXPECT_EQ(formatRoundTrip(t.addSeconds(0.00000006)), "2026-12-23T18:30:57.1234568+01:00");
    // NaN has no tick count to convert to, so the value must come back unchanged.
    EXPECT_EQ(t.addSeconds(std::numeric_limits<double>::quiet_NaN()), t);
    EXPECT_EQ(formatRoundTrip(t.addSeconds(1e30)), "9999-12-31T23:59:59.9999999+01:00");
    // Local and UTC time must both stay in range. With a positive offset the local clock reaches
    // the top first, so UTC stops 60 minutes short of the maximum.
    EXPECT_EQ(t.addSeconds(1e30).utcTicks(), DateTime::kMaxTicks - 60 * DateTime::kTicksPerMinute);
    // At the bottom UTC is the tighter limit: it stops at 0 while the local clock reads 01:00.
    EXPECT_EQ(t.addTicks(std::numeric_limits<std::int64_t>::min()).utcTicks(), 0);

    // Changing the offset keeps the instant and moves the clock: 18:30 at +01:00 is 17:30 UTC, so
    // 09:30 at -08:00. Equality with == is therefore stricter than sameInstant.
    const DateTime elsewhere = t.withOffset(-480);
    EXPECT_EQ(formatRoundTrip(elsewhere), "2026-12-23T09:30:57.1234567-08:00");
    EXPECT_TRUE(elsewhere.sameInstant(t));
    EXPECT_NE(elsewhere, t);
}

TEST(DateTimeTest, HandFilledValuesStillFormatAsParsableText) {
    // The fields can be set directly, past the checks of the parser. In the last value each field
    // is fine alone, but local tick 0 at +10:00 lies ten hours before year 1 in UTC, which the
    // parser refuses.
    const DateTime odd[] = {{-5, 99999}, {std::numeric_limits<std::int64_t>::max(), -99999}, {0, 600}};
    for (const DateTime& t : odd) {
        const std::string text = formatRoundTrip(t);
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseRoundTrip(text).has_value());
    }
}

// Sets the process time zone for one test; a POSIX rule string needs no zone database.
class DateTimeLocalZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied, because a later setenv may invalidate the pointer from getenv. nullopt records
        // that TZ was not set at all, so TearDown removes it again.
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last read; without this call later tests could still see
        // the old rule.
        tzset();
    }
    static void useZone(const char* rule) {
        setenv("TZ", rule, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(DateTimeLocalZoneTest, OffsetsComeFromTheLocalZone) {
    // POSIX rules count offsets west of Greenwich as positive, so CET-1 means UTC+1. Summer time
    // runs from the last Sunday of March to the last Sunday of October, hence 60 minutes in
    // January and 120 in July.
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(DateTime::localOffsetMinutesAt(parsed("2026-01-15T12:00:00.0000000Z").ticks), 60);
    EXPECT_EQ(DateTime::localOffsetMinutesAt(parsed("2026-07-15T12:00:00.0000000Z").ticks), 120);

    // Angle brackets allow signs and digits in a zone name. The sign is again reversed: -5:30
    // gives +330 minutes, and 9:30 gives -570.
    useZone("<+0530>-5:30");
    EXPECT_EQ(DateTime::now().offsetMinutes, 330);
    useZone("<-0930>9:30");
    EXPECT_EQ(DateTime::now().offsetMinutes, -570);
}

TEST_F(DateTimeLocalZoneTest, TextWithoutOffsetIsLocalTime) {
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Without an offset in the text, the one in force on that date is used, not today's, so winter
    // and summer differ under one rule.
    const DateTime winter = parsed("2026-01-15T12:00:00.0000000");
    EXPECT_EQ(winter.offsetMinutes, 60);
    EXPECT_EQ(formatRoundTrip(winter), "2026-01-15T12:00:00.0000000+01:00");
    const DateTime summer = parsed("2026-07-15T12:00:00.0000000");
    EXPECT_EQ(summer.offsetMinutes, 120);
    EXPECT_EQ(formatRoundTrip(summer), "2026-07-15T12:00:00.0000000+02:00");
    // Within the first hour of year 1 at +01:00 is before year 1 in UTC.
    EXPECT_FALSE(parseRoundTrip("0001-01-01T00:30:00.0000000").has_value());
}

}  // namespace
}  // namespace ls
