/*
 * Reads and writes the feed's timestamps, with or without a fraction of a second. Reading passes
 * one text view through small steps that each check and cut off the front, so the order of the
 * calls is the grammar, and text left at the end is a failure. Fields are range-checked before
 * they are combined into an instant, and bad input gives nothing instead of throwing.
 */
#include "meetings/MeetingTimestamp.h"

#include <cstdio>

#include "support/CheckedInstant.h"
#include "support/Iso8601.h"

namespace ruzovired {

namespace {

using namespace std::chrono;

// Reads the digits at the front of the text; nothing unless there are exactly `count`.
std::optional<int> takeDigits(std::string_view& text, std::size_t count) {
    if (text.size() < count) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // The view advances only after all the digits have been read, so a failed call leaves it as it
    // was. "2024-" with a count of 4 gives 2024 and leaves "-".
    text.remove_prefix(count);
    return value;
}

bool take(std::string_view& text, char expected) {
    if (text.empty() || text.front() != expected) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// The milliseconds of a fraction ".d+", digits past the third dropped.
std::optional<milliseconds> takeFraction(std::string_view& text) {
    if (!take(text, '.')) {
        return std::nullopt;
    }
    std::size_t digits = 0;
    int millis = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // Later digits are still counted, so they are removed and the zone comes next. Keeping
        // three also bounds the value at 999, however long the fraction: ".123987" gives 123.
        if (digits < 3) {
            millis = millis * 10 + (text[digits] - '0');
        }
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // Fills a short fraction up to thousandths: ".5" is read as 5 and becomes 500, ".05" becomes
    // 50.
    for (std::size_t i = digits; i < 3; ++i) {
        millis *= 10;
    }
    text.remove_prefix(digits);
    return milliseconds(millis);
}

// "Z" or "+HH:MM" / "-HH:MM": the offset of local time from UTC.
std::optional<minutes> takeZone(std::string_view& text) {
    if (take(text, 'Z')) {
        return minutes(0);
    }
    if (text.empty() || (text.front() != '+' && text.front() != '-')) {
        return std::nullopt;
    }
    const int sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
    const auto hh = takeDigits(text, 2);
    if (!hh || !take(text, ':')) {
        return std::nullopt;
    }
    const auto mm = takeDigits(text, 2);
    if (!mm || *hh > 23 || *mm > 59) {
        return std::nullopt;
    }
    // The sign covers hours and minutes together: "-05:30" gives -330, not -270.
    return minutes(sign * (*hh * 60 + *mm));
}

// The two forms exclude each other. Without `withFraction` a "." stands where the zone must begin
// and fails there; with it, a missing "." fails.
std::optional<MeetingTimestamp::Instant> parseForm(std::string_view text, bool withFraction) {
    const auto y = takeDigits(text, 4);
    if (!y || !take(text, '-')) {
        return std::nullopt;
    }
    const auto mo = takeDigits(text, 2);
    if (!mo || !take(text, '-')) {
        return std::nullopt;
    }
    const auto d = takeDigits(text, 2);
    if (!d || !take(text, 'T')) {
        return std::nullopt;
    }
    const auto h = takeDigits(text, 2);
    if (!h || !take(text, ':')) {
        return std::nullopt;
    }
    const auto mi = takeDigits(text, 2);
    if (!mi || !take(text, ':')) {
        return std::nullopt;
    }
    const auto s = takeDigits(text, 2);
    if (!s) {
        return std::nullopt;
    }
    // Starts at zero so that the whole-second form passes the check below; a failed fraction
    // replaces it with nothing.
    std::optional<milliseconds> fraction = milliseconds(0);
    if (withFraction) {
        fraction = takeFraction(text);
    }
    const auto zone = takeZone(text);
    if (!fraction || !zone || !text.empty()) {
        return std::nullopt;
    }
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    // `ok` knows month lengths and leap years, so February 30 is refused. Hour 24 and a leap
    // second written as 60 are refused as well.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }
    return checkedInstant(date, hours(*h) + minutes(*mi) + seconds(*s), *fraction, *zone);
}

}  // namespace

std::optional<MeetingTimestamp::Instant> MeetingTimestamp::parse(std::optional<std::string_view> text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // At most one form can match, so trying the fraction first affects the work done but not the
    // result.
    if (auto instant = parseFractional(*text)) {
        return instant;
    }
    return parseWhole(*text);
}

std::optional<MeetingTimestamp::Instant> MeetingTimestamp::parseFractional(std::string_view text) {
    return parseForm(text, true);
}

std::optional<MeetingTimestamp::Instant> MeetingTimestamp::parseWhole(std::string_view text) {
    return parseForm(text, false);
}

std::string MeetingTimestamp::fractionalString(Instant instant) {
    return formatIso8601Millis(instant);
}

std::string MeetingTimestamp::wholeString(Instant instant) {
    // `floor` rounds towards the past, also before 1970: half a second before the epoch becomes
    // 1969-12-31T23:59:59Z, where truncation would give 1970-01-01T00:00:00Z. It also keeps the
    // time of day from being negative.
    const auto secondsSinceEpoch = floor<seconds>(instant);
    const auto dayStart = floor<days>(secondsSinceEpoch);
    const year_month_day date(dayStart);
    const hh_mm_ss time(secondsSinceEpoch - dayStart);
    // A four-digit year needs 20 characters and the terminator, which leaves room for a longer
    // year or a sign.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace ruzovired
