#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruzovired {

// Whether an upcoming meeting is offered for recording (ask) or left alone (never).
enum class MeetingStartPolicy { ask, never };

inline constexpr std::array<MeetingStartPolicy, 2> kAllMeetingStartPolicies = {MeetingStartPolicy::ask,
                                                                               MeetingStartPolicy::never};

std::string_view rawValue(MeetingStartPolicy policy);
std::optional<MeetingStartPolicy> meetingStartPolicyFromRawValue(std::string_view raw);

// True when the meeting is not to be armed: the policy is never and nobody has decided about this
// meeting yet. A stored decision always wins over the policy.
bool skipsArming(MeetingStartPolicy policy, bool hasStoredDecision);

}  // namespace ruzovired
