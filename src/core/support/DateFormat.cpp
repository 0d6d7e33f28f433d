/*
 * Compiles a date pattern into a list of tokens, then walks that list either to print a time or to
 * read one. The constructor does all the checking of the pattern, so format() and parse() meet
 * only known fields. Printing handles every field; parsing handles literals and fixed-width
 * numbers and refuses the rest. Both work on plain UTC seconds and leave time zones to the caller.
 */
#include "support/DateFormat.h"

#include <array>
#include <stdexcept>

#include <date/date.h>

namespace ruzovired {

namespace {

// Starts at Sunday because the tables are indexed by the C weekday encoding, where Sunday is 0.
constexpr std::array<std::string_view, 7> kDateFormatWeekdays{"Sun", "Mon", "Tue", "Wed",
                                                              "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDateFormatWeekdayNames{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kDateFormatMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads but never cuts: 5 at width 2 gives "05", while 123 at width 2 stays "123".
std::string dateFormatPadded(unsigned value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

bool dateFormatIsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads exactly `width` ASCII digits at `at`.
std::optional<unsigned> dateFormatDigits(std::string_view text, std::size_t& at, std::size_t width) {
    // The caller keeps `at` within the text, otherwise this unsigned subtraction would wrap.
    if (text.size() - at < width) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The position moves only after all digits were good; a failed read leaves it where it was.
    at += width;
    return value;
}

}  // namespace

DateFormat::DateFormat(std::string_view pattern) {
    // A run of letters must equal a name here in full, so the order of the entries does not matter
    // and a run such as "yy" is refused.
    static constexpr std::array<std::pair<std::string_view, Field>, 12> fields{{
        {"yyyy", Field::year},
        {"MMM", Field::monthName},
        {"MM", Field::month},
        {"dd", Field::dayPadded},
        {"d", Field::day},
        {"EEEE", Field::weekdayName},
        {"EEE", Field::weekday},
        {"HH", Field::hour24Padded},
        {"H", Field::hour24},
        {"h", Field::hour12},
        {"mm", Field::minute},
        {"a", Field::amPm},
    }};
    std::size_t at = 0;
    // Neighbouring literal pieces join into one token: "d 'de' MMM" becomes the day, the literal "
    // de " and the month name.
    const auto appendLiteral = [this](std::string_view text) {
        if (tokens_.empty() || tokens_.back().field != Field::literal) {
            tokens_.push_back({Field::literal, {}});
        }
        tokens_.back().text += text;
    };
    while (at < pattern.size()) {
        const char c = pattern[at];
        if (c == '\'') {
            const auto close = pattern.find('\'', at + 1);
            if (close == std::string_view::npos) {
                throw std::invalid_argument("date pattern has an unclosed quote");
            }
            // Two quotes in a row enclose nothing and stand for one quote character.
            appendLiteral(close == at + 1 ? std::string_view("'") : pattern.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        if (!dateFormatIsLetter(c)) {
            appendLiteral(pattern.substr(at, 1));
            ++at;
            continue;
        }
        // A field is the longest run of one letter, so "HHmm" splits into "HH" and "mm" without a
        // separator.
        std::size_t run = at;
        while (run < pattern.size() && pattern[run] == c) {
            ++run;
        }
        const auto letters = pattern.substr(at, run - at);
        bool known = false;
        for (const auto& [name, field] : fields) {
            if (letters == name) {
                tokens_.push_back({field, {}});
                known = true;
                break;
            }
        }
        if (!known) {
            throw std::invalid_argument("date pattern field not supported: " + std::string(letters));
        }
        at = run;
    }
}

std::string DateFormat::format(std::chrono::sys_seconds wall) const {
    // Rounds down, not towards zero, so the time of day is never negative: one second before 1970
    // falls on 1969-12-31 at 23:59.
    const auto day = date::floor<date::days>(wall);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss clock{wall - day};
    const auto hour = static_cast<unsigned>(clock.hours().count());
    const auto minute = static_cast<unsigned>(clock.minutes().count());
    std::string out;
    for (const auto& token : tokens_) {
        switch (token.field) {
            case Field::literal:
                out += token.text;
                break;
            case Field::year:
                out += dateFormatPadded(static_cast<unsigned>(static_cast<int>(ymd.year())), 4);
                break;
            case Field::month:
                out += dateFormatPadded(static_cast<unsigned>(ymd.month()), 2);
                break;
            case Field::monthName:
                // Months count from 1, the table from 0.
                out += kDateFormatMonths[static_cast<unsigned>(ymd.month()) - 1];
                break;
            case Field::day:
                out += std::to_string(static_cast<unsigned>(ymd.day()));
                break;
            case Field::dayPadded:
                out += dateFormatPadded(static_cast<unsigned>(ymd.day()), 2);
                break;
            case Field::weekday:
                out += kDateFormatWeekdays[date::weekday(day).c_encoding()];
                break;
            case Field::weekdayName:
                out += kDateFormatWeekdayNames[date::weekday(day).c_encoding()];
                break;
            case Field::hour24:
                out += std::to_string(hour);
                break;
            case Field::hour24Padded:
                out += dateFormatPadded(hour, 2);
                break;
            case Field::hour12:
                // Midnight and noon both read 12 on this clock: hour 0 gives 12, 12 gives 12 and
                // 13 gives 1.
                out += std::to_string(hour % 12 == 0 ? 12 : hour % 12);
                break;
            case Field::minute:
                out += dateFormatPadded(minute, 2);
                break;
            case Field::amPm:
                out += hour < 12 ? "AM" : "PM";
                break;
        }
    }
    return out;
}

// Walks the tokens and the text side by side, with `at` marking how much of the text is used up.
// The first mismatch ends the reading with nothing. If a pattern names the same field twice, the
// later value wins.
std::optional<std::chrono::sys_seconds> DateFormat::parse(std::string_view text) const {
    // Values for fields the pattern lacks: "HH:mm" reads "09:05" as 1970-01-01 09:05, which is
    // 32700 seconds.
    unsigned year = 1970, month = 1, day = 1, hour = 0, minute = 0;
    std::size_t at = 0;
    for (const auto& token : tokens_) {
        if (token.field == Field::literal) {
            // Near the end of the text substr returns a shorter piece, which then fails the
            // comparison, so truncated text is refused.
            if (text.substr(at, token.text.size()) != token.text) {
                return std::nullopt;
            }
            at += token.text.size();
            continue;
        }
        unsigned* target = nullptr;
        // Two digits suit each field that can be parsed except the year, which sets its own width.
        std::size_t width = 2;
        switch (token.field) {
            case Field::year:
                target = &year;
                width = 4;
                break;
            case Field::month:
                target = &month;
                break;
            case Field::dayPadded:
                target = &day;
                break;
            case Field::hour24Padded:
                target = &hour;
                break;
            case Field::minute:
                target = &minute;
                break;
            default:
                // Names and unpadded numbers are only ever printed.
                return std::nullopt;
        }
        const auto read = dateFormatDigits(text, at, width);
        if (!read) {
            return std::nullopt;
        }
        *target = *read;
    }
    const date::year_month_day ymd{date::year(static_cast<int>(year)), date::month(month), date::day(day)};
    // Ranges are checked only here, once all fields are known, since a day depends on its month
    // and year: 2024-02-29 passes and 2023-02-29 does not. Text left over after the last token is
    // refused too.
    if (at != text.size() || !ymd.ok() || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return std::chrono::sys_seconds(date::sys_days(ymd).time_since_epoch() + std::chrono::hours(hour) +
                                    std::chrono::minutes(minute));
}

}  // namespace ruzovired
