#pragma once

#include <optional>
#include <string>

namespace ruzovired {

// What the cards derive from their values, as plain functions.
namespace HaloViewValues {

// The pill's marker: a dot for a calendar meeting, the company mark for an unplanned or ad-hoc one.
enum class PillMarker { dot, orvik };

// A meeting id that is present and not an ad-hoc one ("adhoc-…").
bool isCalendarMeeting(const std::optional<std::string>& meetingExternalId);
PillMarker pillMarker(const std::optional<std::string>& meetingExternalId);
// "<app> call ended" with the name trimmed of spaces and tabs; "Meeting ended" when none is left.
std::string autoStopReason(const std::optional<std::string>& callAppName);

}  // namespace HaloViewValues

}  // namespace ruzovired
