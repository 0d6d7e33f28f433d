#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ruzovired {

class ZoneCalendar;
struct LibraryRow;

// The meetings list's presentation: the clock-time range the meeting card shares, and the mark
// that opens each row. Pure functions, safe on any thread.
class MeetingsList {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // The title of the entry that hides a meeting from the application.
    static constexpr std::string_view hideFromOrvik = "Hide from Orvik";

    // "1:30 PM" without an end; "1:30 – 2:30 PM" when both share AM or PM, else
    // "11:30 AM – 12:30 PM"; in the calendar's zone.
    static std::string timeRange(Instant start, const std::optional<Instant>& end,
                                 const ZoneCalendar& calendar);

    // A company's initial on one of the six tile tints.
    struct Initials {
        std::string letter;
        int rampIndex = 0;

        bool operator==(const Initials&) const = default;
    };
    // The company's logo, shown as its initials while no image is at hand.
    struct Logo {
        std::string url;
        Initials fallback;

        bool operator==(const Logo&) const = default;
    };
    // An internal meeting: the brand mark.
    struct Orvik {
        bool operator==(const Orvik&) const = default;
    };
    // No company known: a telephone.
    struct Call {
        bool operator==(const Call&) const = default;
    };
    using Mark = std::variant<Logo, Initials, Orvik, Call>;

    static Mark mark(const LibraryRow& row);
    // A hash of the text's UTF-16 code units (h = h * 31 + u, wrapping at 2^32), modulo 6.
    static int identityRampIndex(std::string_view seed);
};

}  // namespace ruzovired
