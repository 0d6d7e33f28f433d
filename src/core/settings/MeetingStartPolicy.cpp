/*
 * Maps the policy to and from its text and decides whether a meeting is left unarmed.
 */
#include "settings/MeetingStartPolicy.h"

namespace ruzovired {

std::string_view rawValue(MeetingStartPolicy policy) {
    switch (policy) {
        case MeetingStartPolicy::ask:
            return "ask";
        case MeetingStartPolicy::never:
            return "never";
    }
    return "ask";
}

std::optional<MeetingStartPolicy> meetingStartPolicyFromRawValue(std::string_view raw) {
    // The match is exact, so "Never" gives nothing; a policy absent from this array would not be
    // found.
    for (auto policy : kAllMeetingStartPolicies) {
        if (rawValue(policy) == raw) {
            return policy;
        }
    }
    return std::nullopt;
}

bool skipsArming(MeetingStartPolicy policy, bool hasStoredDecision) {
    return policy == MeetingStartPolicy::never && !hasStoredDecision;
}

}  // namespace ruzovired
