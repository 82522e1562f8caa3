/*
 * Converts between ticks, calendar fields, UTC offsets and the round-trip text form. A value holds
 * local ticks of 100 ns, counted from the start of year 1, plus an offset in minutes; UTC is local
 * minus offset. Building from ticks or adding time works on the UTC instant and saturates at the
 * ends of the range through clamped. Building from fields or text instead returns no value when
 * the input is out of range.
 */
#include "platform/data/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/data/parse_number.h"

namespace ls {

namespace {

// chrono counts days from 1970-01-01 and ticks count from year 1; this shifts one day count to the
// other.
constexpr std::int64_t kDaysToUnixEpoch = DateTime::kUnixEpochTicks / DateTime::kTicksPerDay;

// Rounds toward negative infinity, where plain division truncates toward zero: floorDiv(-1, 100)
// is -1, not 0. Instants before 1970 and negative differences rely on this.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int32_t clampOffset(std::int32_t minutes) {
    return std::clamp(minutes, -DateTime::kMaxOffsetMinutes, DateTime::kMaxOffsetMinutes);
}

// Both the UTC instant and the local time must fall within years 1 to 9999.
DateTime clamped(std::int64_t utc, std::int32_t offsetMinutes) {
    const std::int32_t offset = clampOffset(offsetMinutes);
    const std::int64_t offsetTicks = offset * DateTime::kTicksPerMinute;
    // At +120 minutes UTC may run from 0 to kMaxTicks less two hours; at -120 it runs from two
    // hours to kMaxTicks. Adding the offset then keeps the local ticks in range too.
    const std::int64_t lowest = std::max<std::int64_t>(0, -offsetTicks);
    const std::int64_t highest = std::min(DateTime::kMaxTicks, DateTime::kMaxTicks - offsetTicks);
    return {std::clamp(utc, lowest, highest) + offsetTicks, offset};
}

// A value someone filled in by hand may be anywhere; bound each field before mixing them.
DateTime normalised(const DateTime& t) {
    const std::int32_t offset = clampOffset(t.offsetMinutes);
    const std::int64_t local = std::clamp<std::int64_t>(t.ticks, 0, DateTime::kMaxTicks);
    // clamped takes UTC and adds the offset back, so the local ticks are converted first.
    return clamped(local - offset * DateTime::kTicksPerMinute, offset);
}

// The date must already be valid, as fromFields ensures; nothing is refused here.
std::int64_t civilToDays(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return date.time_since_epoch().count() + kDaysToUnixEpoch;
}

// Fills the digits from right to left with leading zeros, so 7 at width 2 becomes 07. The value
// must not be negative, and the width must not exceed the buffer's 10 characters.
void appendNumber(std::string& out, int value, int width) {
    char digits[10];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

// Exactly `count` ASCII digits at `pos`; no signs, no spaces, no locale.
bool readNumber(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    unsigned value = 0;  // unsigned: a sign is refused
    if (!parseWholeInt(text.substr(pos, count), value)) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

DateTime DateTime::now() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t unixTicks = floorDiv(sinceEpoch, 100);
    return fromUnixTicks(unixTicks, localOffsetMinutesAt(unixTicks + kUnixEpochTicks));
}

DateTime DateTime::fromUtcTicks(std::int64_t utcTicks, std::int32_t offsetMinutes) {
    return clamped(utcTicks, offsetMinutes);
}

// Only large positive input needs bounding before the sum, since adding the positive epoch to a
// negative number cannot overflow.
DateTime DateTime::fromUnixTicks(std::int64_t unixTicks, std::int32_t offsetMinutes) {
    // Beyond this the sum could overflow; either way it clamps to the last tick.
    return clamped(std::min(unixTicks, kMaxTicks) + kUnixEpochTicks, offsetMinutes);
}

std::optional<DateTime> DateTime::fromFields(const Fields& f, std::int32_t offsetMinutes) {
    if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1) return std::nullopt;
    // The last day depends on the year as well as the month: 29 February is accepted for 2024 and
    // refused for 2023.
    const std::chrono::year_month_day_last last{
        std::chrono::year{f.year} / std::chrono::month{static_cast<unsigned>(f.month)} / std::chrono::last};
    if (static_cast<unsigned>(f.day) > static_cast<unsigned>(last.day())) return std::nullopt;
    if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
        return std::nullopt;
    if (f.fraction < 0 || f.fraction >= kTicksPerSecond) return std::nullopt;
    if (offsetMinutes < -kMaxOffsetMinutes || offsetMinutes > kMaxOffsetMinutes) return std::nullopt;

    const std::int64_t local = civilToDays(f.year, f.month, f.day) * kTicksPerDay +
                               ((f.hour * 60 + f.minute) * 60 + f.second) * kTicksPerSecond + f.fraction;
    const std::int64_t utc = local - offsetMinutes * kTicksPerMinute;
    // Valid fields can still name an instant outside the range: midnight on the first day of year
    // 1 at +60 minutes is an hour before tick 0.
    if (utc < 0 || utc > kMaxTicks) return std::nullopt;
    return DateTime{local, offsetMinutes};
}

std::int32_t DateTime::localOffsetMinutesAt(std::int64_t utcTicks) {
    const std::time_t seconds =
        static_cast<std::time_t>(floorDiv(utcTicks - kUnixEpochTicks, kTicksPerSecond));
    std::tm local{};
    // If the C library cannot convert the instant, the offset falls back to 0, which is UTC.
    if (!localtime_r(&seconds, &local)) return 0;
    // Old local mean times have offsets in seconds; the format only carries minutes.
    return clampOffset(static_cast<std::int32_t>(local.tm_gmtoff / 60));
}

DateTime::Fields DateTime::fields() const {
    const DateTime t = normalised(*this);
    // normalised leaves no negative ticks, so plain division and remainder split off the time of
    // day correctly.
    const std::int64_t days = t.ticks / kTicksPerDay;
    const std::int64_t inDay = t.ticks % kTicksPerDay;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days - kDaysToUnixEpoch}}};
    const std::int64_t seconds = inDay / kTicksPerSecond;
    Fields f;
    f.year = static_cast<int>(date.year());
    f.month = static_cast<int>(static_cast<unsigned>(date.month()));
    f.day = static_cast<int>(static_cast<unsigned>(date.day()));
    f.hour = static_cast<int>(seconds / 3600);
    // For 3723 seconds there are 62 whole minutes, and the remainder by 60 leaves minute 2 of hour
    // 1.
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    f.fraction = static_cast<int>(inDay % kTicksPerSecond);
    return f;
}

// Keeps the instant and changes the local reading: 10:00 at +60 becomes 09:00 at 0.
DateTime DateTime::withOffset(std::int32_t newOffsetMinutes) const {
    return clamped(utcTicks(), newOffsetMinutes);
}

DateTime DateTime::addTicks(std::int64_t delta) const {
    // Any delta past the whole range saturates anyway; bounding it keeps the sum from overflowing.
    const std::int64_t bounded = std::clamp(delta, -(kMaxTicks + kTicksPerDay), kMaxTicks + kTicksPerDay);
    return clamped(utcTicks() + bounded, offsetMinutes);
}

DateTime DateTime::addSeconds(double seconds) const {
    // A NaN cannot be bounded by clamp, and llround has no meaningful result for it, so the time
    // is left unchanged.
    if (std::isnan(seconds)) return *this;
    const double limit = static_cast<double>(kMaxTicks + kTicksPerDay);
    // Bounded while still a double so that llround's result fits in 64 bits, even for infinite
    // input. 1.5 seconds becomes 15000000 ticks.
    const double delta = std::clamp(seconds * static_cast<double>(kTicksPerSecond), -limit, limit);
    return addTicks(std::llround(delta));
}

double DateTime::totalSecondsSince(const DateTime& earlier) const {
    return static_cast<double>(ticksSince(earlier)) / static_cast<double>(kTicksPerSecond);
}

std::int64_t DateTime::wholeDaysSince(const DateTime& earlier) const {
    // Rounds down: 25 hours later counts as 1 day, and one hour earlier as -1.
    return floorDiv(ticksSince(earlier), kTicksPerDay);
}

std::string formatRoundTrip(const DateTime& time) {
    const DateTime t = normalised(time);
    const DateTime::Fields f = t.fields();
    std::string out;
    // 27 characters for the date and time, then 6 for the offset.
    out.reserve(33);
    appendNumber(out, f.year, 4);
    out += '-';
    appendNumber(out, f.month, 2);
    out += '-';
    appendNumber(out, f.day, 2);
    out += 'T';
    appendNumber(out, f.hour, 2);
    out += ':';
    appendNumber(out, f.minute, 2);
    out += ':';
    appendNumber(out, f.second, 2);
    out += '.';
    appendNumber(out, f.fraction, 7);
    // The sign is written separately because appendNumber cannot take negative values: -90 minutes
    // becomes -01:30. A zero offset is written as +00:00, not Z.
    out += t.offsetMinutes < 0 ? '-' : '+';
    const int offset = std::abs(t.offsetMinutes);
    appendNumber(out, offset / 60, 2);
    out += ':';
    appendNumber(out, offset % 60, 2);
    return out;
}

std::optional<DateTime> parseRoundTrip(std::string_view text) {
    // "yyyy-MM-ddTHH:mm:ss.fffffff", then the offset.
    constexpr std::size_t kLocalLength = 27;
    // This check must come first, as the separators below are read by fixed index.
    if (text.size() < kLocalLength) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.')
        return std::nullopt;
    DateTime::Fields f;
    if (!readNumber(text, 0, 4, f.year) || !readNumber(text, 5, 2, f.month) ||
        !readNumber(text, 8, 2, f.day) || !readNumber(text, 11, 2, f.hour) ||
        !readNumber(text, 14, 2, f.minute) || !readNumber(text, 17, 2, f.second) ||
        !readNumber(text, 20, 7, f.fraction))
        return std::nullopt;

    const std::string_view zone = text.substr(kLocalLength);
    if (zone.empty()) {
        // No zone: read it as local time. Its offset depends on the instant, which depends on the
        // offset; the second lookup settles it except inside a daylight-saving jump.
        const auto probe = DateTime::fromFields(f, 0);
        if (!probe) return std::nullopt;
        std::int32_t offset = DateTime::localOffsetMinutesAt(probe->ticks);
        // For local 12:00 in a zone at +120, the first lookup asks about 12:00 UTC and this one
        // about 10:00 UTC, the real instant.
        offset = DateTime::localOffsetMinutesAt(probe->ticks - offset * DateTime::kTicksPerMinute);
        return DateTime::fromFields(f, offset);
    }
    if (zone == "Z") return DateTime::fromFields(f, 0);
    int hours = 0;
    int minutes = 0;
    // The size is tested before any character is indexed. Hours have no limit here, because
    // fromFields refuses an offset beyond kMaxOffsetMinutes.
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !readNumber(zone, 1, 2, hours) || !readNumber(zone, 4, 2, minutes) || minutes > 59)
        return std::nullopt;
    const int offset = hours * 60 + minutes;
    return DateTime::fromFields(f, zone[0] == '-' ? -offset : offset);
}

}  // namespace ls
