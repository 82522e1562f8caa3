#pragma once
// Points in time as the game saves them: a local time with the UTC offset it was written with, in the
// round-trip text form "2026-12-23T18:30:57.1234567+01:00". Proleptic Gregorian, years 1 to 9999,
// 100-ns ticks; no leap seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ls {

struct DateTime {
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kUnixEpochTicks = 719'162 * kTicksPerDay;  // 1970-01-01T00:00:00
    static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;  // 9999-12-31T23:59:59.9999999
    static constexpr std::int32_t kMaxOffsetMinutes = 14 * 60;

    // Both the local ticks and the UTC instant stay within [0, kMaxTicks]; the factories and the
    // arithmetic clamp into that range rather than fail.
    std::int64_t ticks = 0;          // 100-ns units since 0001-01-01T00:00:00 in the offset's local time
    std::int32_t offsetMinutes = 0;  // local time minus UTC, within +-kMaxOffsetMinutes

    struct Fields {
        int year = 1, month = 1, day = 1;
        int hour = 0, minute = 0, second = 0;
        int fraction = 0;  // 100-ns units into the second, 0..9'999'999
    };

    // The local time with the local offset now, to 100 ns.
    static DateTime now();
    static DateTime fromUtcTicks(std::int64_t utcTicks, std::int32_t offsetMinutes);
    // `unixTicks`: 100-ns units since 1970-01-01T00:00:00 UTC.
    static DateTime fromUnixTicks(std::int64_t unixTicks, std::int32_t offsetMinutes);
    // Local fields at `offsetMinutes`; nullopt if any is out of range or the instant is.
    static std::optional<DateTime> fromFields(const Fields& fields, std::int32_t offsetMinutes);
    // The local offset (from the process's time zone) in force at a UTC instant.
    static std::int32_t localOffsetMinutesAt(std::int64_t utcTicks);

    std::int64_t utcTicks() const { return ticks - offsetMinutes * kTicksPerMinute; }
    std::int64_t unixTicks() const { return utcTicks() - kUnixEpochTicks; }
    Fields fields() const;

    // The same instant seen at another offset.
    DateTime withOffset(std::int32_t newOffsetMinutes) const;
    // These keep the offset; seconds are rounded to the nearest tick.
    DateTime addTicks(std::int64_t delta) const;
    DateTime addSeconds(double seconds) const;

    // Differences compare UTC instants, so the offsets the two were written with do not matter.
    std::int64_t ticksSince(const DateTime& earlier) const { return utcTicks() - earlier.utcTicks(); }
    double totalSecondsSince(const DateTime& earlier) const;
    // Whole days, rounded down: 36 hours before `earlier` is -2.
    std::int64_t wholeDaysSince(const DateTime& earlier) const;

    bool sameInstant(const DateTime& other) const { return utcTicks() == other.utcTicks(); }
    // Equal ticks and offset; the same instant at two offsets is not equal.
    bool operator==(const DateTime&) const = default;
};

// "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm" (always 7 fraction digits, always a numeric offset, "+00:00"
// for UTC). A value out of range is written clamped into range, so the text always parses.
std::string formatRoundTrip(const DateTime& time);

// Exactly what formatRoundTrip writes, plus "Z" for UTC and no offset at all (a time of unspecified
// zone, taken as local: it gets the local offset in force at that time). Anything else, including a
// field out of range, a day the month does not have or an instant outside years 1 to 9999, is
// nullopt.
std::optional<DateTime> parseRoundTrip(std::string_view text);

}  // namespace ls
