#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"
#include "health/PreMeetingInputs.h"

namespace ruzovired {

// Whether this computer is ready to record the next meeting.
namespace PreMeetingCheck {

PreMeetingCheckResult run(const PreMeetingInputs& inputs);
// The reasons a refused server call gives: 401 and 403 only; "recording_disabled" and
// "read_only_seat" mean the organisation turned recording off, anything else a needed repair.
std::vector<HealthReason> reasonsFromRuzoviredHTTP(int status, std::optional<std::string_view> errorCode);

}  // namespace PreMeetingCheck

}  // namespace ruzovired
