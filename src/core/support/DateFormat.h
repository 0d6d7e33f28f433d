#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// A fixed date pattern of the en_US_POSIX kind, compiled once: "yyyy", "MM", "MMM", "d", "dd",
// "EEE", "EEEE", "H", "HH", "h", "mm", "a", text in single quotes ("''" is a quote), and every other
// non-letter character as itself. English names are built in; no locale is read. It formats a wall
// clock reading given on a UTC time line (a zone's reading, see ZoneCalendar::wall) and parses the
// all-numeric patterns strictly. An immutable value, safe to share between threads; a pattern with
// another letter throws std::invalid_argument when built.
class DateFormat {
  public:
    explicit DateFormat(std::string_view pattern);

    std::string format(std::chrono::sys_seconds wall) const;
    // The reading a text spells in full in this pattern (numbers of exactly the pattern's digits,
    // a real day of a real month); nothing otherwise. Fields the pattern lacks are 0 (January 1st).
    std::optional<std::chrono::sys_seconds> parse(std::string_view text) const;

  private:
    enum class Field {
        literal,
        year,
        month,
        monthName,
        day,
        dayPadded,
        weekday,
        weekdayName,
        hour24,
        hour24Padded,
        hour12,
        minute,
        amPm
    };
    struct Token {
        Field field = Field::literal;
        std::string text;
    };

    std::vector<Token> tokens_;
};

}  // namespace ruzovired
