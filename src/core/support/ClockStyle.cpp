/*
 * Decides between 12- and 24-hour times and writes single times and ranges in the chosen style. A
 * pinned cycle wins; otherwise the locale from the environment is put to ICU once and the answer
 * kept. The writing itself goes through a few fixed DateFormat patterns.
 */
#include "support/ClockStyle.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "support/DateFormat.h"

namespace ruzovired::ClockStyle {
namespace {

constexpr std::string_view kClockRangeDash = " \u2013 ";

// 0 when nothing is pinned, else the cycle plus one.
std::atomic<int> clockStylePin{0};

// The locale the user set for times, without its encoding: "de_DE.UTF-8" reads "de_DE".
std::string clockStyleUserLocale() {
    // An empty variable counts as unset, so the search goes on to the next one.
    for (const auto* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string id(value);
            id = id.substr(0, id.find_first_of(".@"));
            // The POSIX locale is ICU's "en_US_POSIX"; ICU alone would read "C" as no language.
            return id == "C" || id == "POSIX" ? std::string("en_US_POSIX") : id;
        }
    }
    return "en_US";
}

// The formats are built on first use and can be shared between threads because they do not change.
// The 24-hour cycle has no marker, so withMarker does not matter there.
const DateFormat& clockStyleFormat(HourCycle cycle, bool withMarker) {
    static const DateFormat twelve("h:mm a");
    static const DateFormat twelveBare("h:mm");
    static const DateFormat twentyFour("HH:mm");
    if (cycle == HourCycle::twentyFour) {
        return twentyFour;
    }
    return withMarker ? twelve : twelveBare;
}

// Compares only AM with PM, not the dates: 9:00 on two different days counts as the same half.
bool clockStyleSameHalfDay(std::chrono::sys_seconds from, std::chrono::sys_seconds to) {
    static const DateFormat marker("a");
    return marker.format(from) == marker.format(to);
}

}  // namespace

HourCycle ofLocale(const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(localeId.c_str()), status));
    if (U_FAILURE(status) || !generator) {
        return HourCycle::twelve;
    }
    // "j" asks for the locale's preferred hour field. ICU answers with H (0-23) or k (1-24) for a
    // 24-hour clock, and h or K for a 12-hour one.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status)) {
        return HourCycle::twelve;
    }
    return pattern.indexOf(u'H') >= 0 || pattern.indexOf(u'k') >= 0 ? HourCycle::twentyFour
                                                                    : HourCycle::twelve;
}

HourCycle current() {
    if (const auto cycle = pinned()) {
        return *cycle;
    }
    // Evaluated at the first call that finds no pin; later changes to the environment have no
    // effect.
    static const HourCycle user = ofLocale(clockStyleUserLocale());
    return user;
}

std::optional<HourCycle> pinned() {
    // Loaded once, so a pin changed by another thread cannot come between the test and the
    // conversion.
    const int value = clockStylePin.load();
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<HourCycle>(value - 1);
}

void pin(std::optional<HourCycle> cycle) {
    clockStylePin.store(cycle ? static_cast<int>(*cycle) + 1 : 0);
}

std::string time(std::chrono::sys_seconds wall, HourCycle cycle) {
    return clockStyleFormat(cycle, true).format(wall);
}

std::string range(std::chrono::sys_seconds from, std::chrono::sys_seconds to, HourCycle cycle) {
    // 9:05 to 9:30 share AM, so the start goes without it; 11:30 to 12:15 cross noon and both ends
    // carry a marker.
    const bool startMarker = cycle == HourCycle::twelve && !clockStyleSameHalfDay(from, to);
    return clockStyleFormat(cycle, startMarker).format(from) + std::string(kClockRangeDash) + time(to, cycle);
}

}  // namespace ruzovired::ClockStyle
