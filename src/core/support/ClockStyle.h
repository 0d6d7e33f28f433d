#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ruzovired {

enum class HourCycle { twelve, twentyFour };

// How the user reads a clock: the 12- or 24-hour cycle of their locale (the first of LC_ALL,
// LC_TIME and LANG that is set, as ICU knows it), read once, so every surface writes its times in
// one style. The snapshot mode and the tests pin a cycle for the whole process instead. Safe on
// any thread; a pin is a single atomic store.
namespace ClockStyle {

// The cycle ICU prefers for the locale ("en_US" twelve, "de_DE" or "en_GB" twenty-four); an
// unknown locale falls back as ICU falls back.
HourCycle ofLocale(const std::string& localeId);
// The pinned cycle, or else the user's.
HourCycle current();
std::optional<HourCycle> pinned();
void pin(std::optional<HourCycle> cycle);

// A wall clock reading: "9:05 AM" or "09:05".
std::string time(std::chrono::sys_seconds wall, HourCycle cycle = current());
// From one reading to another, the marker said once when both share it: "9:05 – 9:30 AM",
// "11:30 AM – 12:15 PM", "09:05 – 09:30".
std::string range(std::chrono::sys_seconds from, std::chrono::sys_seconds to, HourCycle cycle = current());

}  // namespace ClockStyle

}  // namespace ruzovired
