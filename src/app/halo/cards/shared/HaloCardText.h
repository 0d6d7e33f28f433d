#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

class ZoneCalendar;

// The texts several Halo cards share: minutes to a start, a meeting's start and length, where the
// user already is, who is invited. Fixed English; pure functions, safe on any thread.
namespace HaloCardText {

using Instant = std::chrono::system_clock::time_point;

// "in N min": the minutes to the start rounded up, at least 1 (a start already past reads 1).
std::string countdownText(double secondsUntilStart);
// "Zoom", "Google Meet", ...
std::string platformName(ConferencingPlatform platform);
// The clock reading of the start in the calendar's zone, then " · " and the length when the end is later;
// nothing without a start. Never a date, even across midnight.
std::optional<std::string> schedule(const std::optional<Instant>& startsAt,
                                    const std::optional<Instant>& endsAt, const ZoneCalendar& calendar);
// "You're in this meeting on Zoom".
std::string joinedLine(ConferencingPlatform platform);
// The first three labels (the name, else the e-mail, untrimmed), " + N" beyond three, then
// " + you"; nothing when no one but the user attends. The attendee whose e-mail is the user's (any
// case, blanks around either ignored) is left out of the labels and the count.
std::optional<std::string> attendeeLine(
    const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
    const std::optional<std::string>& userEmail);

}  // namespace HaloCardText

}  // namespace ruzovired
