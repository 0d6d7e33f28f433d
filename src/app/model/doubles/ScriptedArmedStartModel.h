#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/arming/ArmedStartModel.h"

namespace ruzovired {

// The armed starts' view of the model as a test sets it: the polled meetings, their answers, the
// recorded meetings, the meeting under way, the poll's clock and what refuses a start; keeps the
// refusals and the starts it is asked for, in order. Test thread only.
class ScriptedArmedStartModel final : public ArmedStartModel {
  public:
    std::vector<RuzoviredMeeting> meetings;
    std::map<std::string, ConsentDecision> answers;
    std::set<std::string> recorded;
    std::optional<std::string> recording;
    std::optional<std::string> starting;
    Instant pollNow{};
    bool killSwitch = false;
    bool tooOld = false;
    std::vector<std::string> refusals;
    std::vector<std::string> starts;
    int refreshes = 0;

    const std::vector<RuzoviredMeeting>& polledMeetings() const override { return meetings; }
    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) override {
        const auto found = answers.find(meetingExternalId);
        return found == answers.end() ? std::nullopt : std::optional(found->second);
    }
    void refreshRecordedMeetings() override { ++refreshes; }
    bool wasRecorded(const std::string& meetingExternalId) const override {
        return recorded.contains(meetingExternalId);
    }
    std::optional<std::string> recordingMeetingId() const override { return recording; }
    std::optional<std::string> startingMeetingId() const override { return starting; }
    Instant pollClockNow() const override { return pollNow; }
    bool killSwitchOn() const override { return killSwitch; }
    bool clientTooOld() const override { return tooOld; }
    void refuseStart(const std::string& sentence, const std::vector<HealthReason>&) override {
        refusals.push_back(sentence);
    }
    void startArmedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                             Instant) override {
        starts.push_back(meeting.externalId + " v" + std::to_string(disclosureTextVersion));
    }
};

}  // namespace ruzovired
