/*
 * Formats a system-clock time point as fixed-width UTC text with nine fractional digits, and
 * parses that shape back. Parsing checks the separators by position, then each field's range and
 * the calendar date. It then builds whole seconds from the day number and time of day and adds the
 * fraction scaled to nanoseconds, refusing values the nanosecond count cannot hold.
 */
#include "platform/settings/iso8601_date.h"

#include <charconv>
#include <limits>

namespace tovalune::platform {

namespace {

using std::chrono::nanoseconds;

// Nine digits is nanosecond resolution, so every fraction the formatter writes reads back exactly.
constexpr int kFractionDigits = 9;

void appendPadded(std::string& out, long long value, int width) {
    // 24 characters hold any long long with its sign, which needs at most 20.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Zeros go before the digits up to the width: value 7 with width 2 gives 07, and 123 with
    // width 9 gives 000000123.
    for (auto length = result.ptr - buffer; length < width; ++length) {
        out += '0';
    }
    out.append(buffer, result.ptr);
}

// Reads exactly `width` ASCII digits at `position`.
std::optional<int> readDigits(std::string_view text, std::size_t position, std::size_t width) {
    // Callers read at most nine digits, whose largest value, 999999999, fits an int.
    if (position + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = position; i < position + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string formatIso8601(SettingDate date) {
    // floor picks the day at or before the instant, so even before 1970 the time of day stays
    // between zero and one day.
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day calendarDay{days};
    const std::chrono::hh_mm_ss timeOfDay{std::chrono::duration_cast<nanoseconds>(date - days)};

    std::string out;
    appendPadded(out, static_cast<int>(calendarDay.year()), 4);
    out += '-';
    appendPadded(out, static_cast<unsigned>(calendarDay.month()), 2);
    out += '-';
    appendPadded(out, static_cast<unsigned>(calendarDay.day()), 2);
    out += 'T';
    appendPadded(out, timeOfDay.hours().count(), 2);
    out += ':';
    appendPadded(out, timeOfDay.minutes().count(), 2);
    out += ':';
    appendPadded(out, timeOfDay.seconds().count(), 2);
    out += '.';
    // The subseconds are nanoseconds, so half a second prints as 500000000.
    appendPadded(out, timeOfDay.subseconds().count(), kFractionDigits);
    out += 'Z';
    return out;
}

// At least 20 characters are required, so the final Z follows the 19-character body; separators
// are checked before any digit is read.
std::optional<SettingDate> parseIso8601(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text.back() != 'Z') {
        return std::nullopt;
    }
    // Month and day ranges are left to year_month_day::ok() below, which also rejects impossible
    // dates such as February 30.
    const auto year = readDigits(text, 0, 4);
    const auto month = readDigits(text, 5, 2);
    const auto day = readDigits(text, 8, 2);
    const auto hour = readDigits(text, 11, 2);
    const auto minute = readDigits(text, 14, 2);
    const auto second = readDigits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day calendarDay{std::chrono::year{*year},
                                                  std::chrono::month{static_cast<unsigned>(*month)},
                                                  std::chrono::day{static_cast<unsigned>(*day)}};
    if (!calendarDay.ok()) {
        return std::nullopt;
    }

    long long fraction = 0;
    // This is what lies between the seconds and the Z: either nothing, or a dot followed by 1 to 9
    // digits.
    const std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        const std::size_t digitCount = rest.size() - 1;
        if (rest[0] != '.' || digitCount == 0 || digitCount > kFractionDigits) {
            return std::nullopt;
        }
        const auto digits = readDigits(rest, 1, digitCount);
        if (!digits) {
            return std::nullopt;
        }
        fraction = *digits;
        // The fraction is scaled to nine digits: ".123" has digitCount 3, so 123 is multiplied by
        // 10 six times, giving 123000000 ns.
        for (auto i = digitCount; i < kFractionDigits; ++i) {
            fraction *= 10;
        }
    }

    // Whole seconds fit easily; the nanosecond clock spans only about 1678 to 2262.
    const long long dayNumber = std::chrono::sys_days{calendarDay}.time_since_epoch().count();
    // The day number counts from 1970-01-01, so 1970-01-02T00:00:01 gives 86400 + 1 = 86401
    // seconds.
    const long long seconds = dayNumber * 86400 + *hour * 3600LL + *minute * 60LL + *second;
    constexpr long long kNanosPerSecond = 1'000'000'000;
    // This keeps seconds × 1e9 plus a sub-second fraction inside the signed 64-bit count; the
    // minus one leaves room for that fraction.
    constexpr long long kMaxSeconds = std::numeric_limits<nanoseconds::rep>::max() / kNanosPerSecond - 1;
    if (seconds > kMaxSeconds || seconds < -kMaxSeconds) {
        return std::nullopt;
    }
    const nanoseconds sinceEpoch{seconds * kNanosPerSecond + fraction};
    // If the system clock's tick is coarser than a nanosecond, duration_cast drops the finer
    // digits.
    return SettingDate{std::chrono::duration_cast<SettingDate::duration>(sinceEpoch)};
}

}  // namespace tovalune::platform
