#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/decisions/ConsentDecisions.h"
#include "model/decisions/MeetingDecisionsModel.h"

namespace ruzovired {

// The meeting decisions' view of the model as a test sets it: the answers over a store the test
// gives, the consent question, the meetings recording, starting or recorded, the kill switch, the
// clock's skew, the polled meetings and whether a poller runs. Every follow-up is noted in order
// ("rearm", "reshape", "settle skip m-1", "forget m-1", "mint m-1 v3 ask", ...); the prompt
// follow-ups are held until the test runs them. Test thread only.
class ScriptedMeetingDecisionsModel final : public MeetingDecisionsModel {
  public:
    ConsentDecisions decisions;
    std::optional<RuzoviredMeeting> consent;
    std::optional<std::string> recording;
    std::optional<std::string> starting;
    std::set<std::string> recorded;
    std::optional<std::string> lastError;
    bool killSwitch = false;
    double skew = 0;
    std::vector<RuzoviredMeeting> polled;
    std::optional<std::string> next;
    bool poller = true;
    std::set<std::string> authorized;
    bool refuseStart = false;
    std::vector<std::string> calls;
    std::vector<Done> heldPromptFollowUps;

    ConsentDecisions& consentDecisions() override { return decisions; }
    const std::optional<RuzoviredMeeting>& pendingConsent() const override { return consent; }
    void setPendingConsent(std::optional<RuzoviredMeeting> meeting) override { consent = std::move(meeting); }
    const std::optional<std::string>& recordingMeetingId() const override { return recording; }
    const std::optional<std::string>& startingMeetingId() const override { return starting; }
    void setStartingMeetingId(std::string meetingExternalId) override {
        starting = std::move(meetingExternalId);
    }
    bool isRecorded(const std::string& meetingExternalId) const override {
        return recorded.contains(meetingExternalId);
    }
    void setLastError(std::string sentence) override { lastError = std::move(sentence); }
    bool killSwitchOn() const override { return killSwitch; }
    double pollClockSkew() const override { return skew; }
    std::optional<std::string> nextMeetingExternalId() const override { return next; }
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const override {
        for (const auto& meeting : polled) {
            if (meeting.externalId == meetingExternalId)
                return &meeting;
        }
        return nullptr;
    }
    void rearm() override { calls.push_back("rearm"); }
    void reshapeRows() override { calls.push_back("reshape"); }
    bool hasPoller() const override { return poller; }
    void settlePromptsAsSkipped(const std::string& meetingExternalId, Done then) override {
        calls.push_back("settle skip " + meetingExternalId);
        heldPromptFollowUps.push_back(std::move(then));
    }
    void forgetPromptDecision(const std::string& meetingExternalId, Done then) override {
        calls.push_back("forget " + meetingExternalId);
        heldPromptFollowUps.push_back(std::move(then));
    }
    bool hasUsableAuthorization(const std::string& meetingExternalId) const override {
        return authorized.contains(meetingExternalId);
    }
    void mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion, Instant,
                      bool askIfUndecided) override {
        calls.push_back("mint " + meeting.externalId + " v" + std::to_string(disclosureTextVersion) +
                        (askIfUndecided ? " ask" : ""));
    }
    void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool,
                                  std::function<void(bool refused)> then) override {
        calls.push_back("check " + meeting.externalId);
        then(refuseStart);
    }
    void startRecording(const RuzoviredMeeting& meeting) override {
        calls.push_back("start " + meeting.externalId);
    }

    // Runs the held prompt follow-ups in order.
    void runPromptFollowUps() {
        auto held = std::move(heldPromptFollowUps);
        heldPromptFollowUps.clear();
        for (auto& then : held)
            then();
    }
};

}  // namespace ruzovired
