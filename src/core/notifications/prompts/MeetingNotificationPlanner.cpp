/*
 * Sorts out which meetings still count as live at `now` and returns them as a set of external ids,
 * leaving the plan's notifications empty.
 */
#include "notifications/prompts/MeetingNotificationPlanner.h"

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired::MeetingNotificationPlanner {

namespace {

constexpr std::chrono::seconds kPromptDayLong{86'400};
constexpr std::chrono::seconds kPromptEndGrace{300};
constexpr std::chrono::seconds kPromptOpenEndedLength{14'400};

bool isLiveForPrompts(const RuzoviredMeeting& meeting, std::chrono::system_clock::time_point now) {
    if (!meeting.startsAt) {
        return false;
    }
    // The bound is inclusive: 86,400 s is already out, 86,399 s still counts.
    if (meeting.endsAt && *meeting.endsAt - *meeting.startsAt >= kPromptDayLong) {
        return false;
    }
    const auto limit =
        meeting.endsAt ? *meeting.endsAt + kPromptEndGrace : *meeting.startsAt + kPromptOpenEndedLength;
    // With an end at 10:00 the meeting is live through 10:04:59 and no longer at 10:05:00.
    return now < limit;
}

}  // namespace

MeetingNotificationPlan plan(const std::vector<RuzoviredMeeting>& meetings,
                             std::chrono::system_clock::time_point now,
                             const std::set<std::string>& /*answered*/, bool recordingEnabled) {
    MeetingNotificationPlan result;
    // The empty live set matters: reconciling with it withdraws delivered prompts too, not just
    // pending ones.
    if (!recordingEnabled) {
        return result;
    }
    for (const auto& meeting : meetings) {
        if (isLiveForPrompts(meeting, now)) {
            result.liveMeetingIds.insert(meeting.externalId);
        }
    }
    return result;
}

}  // namespace ruzovired::MeetingNotificationPlanner
