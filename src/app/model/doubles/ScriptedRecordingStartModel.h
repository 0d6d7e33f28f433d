/*
 * Plays the model for a recording start without doing any of the work: questions are answered from
 * fields, and requests either overwrite a field, add to a list or raise a counter. Nothing moves
 * by itself, so a test sets the fields first, runs the start, then reads what was left behind. The
 * lists keep the order of the calls, but separate lists and counters say nothing of the order
 * between them.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/recording/RecordingStartModel.h"

namespace ruzovired {

// A recording start's view of the model as a test sets it: the start and the recording under way,
// the session, the clients and stores (none unless given), the stop under way with the work queued
// behind it, the pre-meeting check's answer and the polled meetings; keeps the sentences, the kept
// answers, the refused health reasons and the Halo's surface. Test thread only.
class ScriptedRecordingStartModel final : public RecordingStartModel {
  public:
    std::optional<std::string> starting;
    std::optional<std::string> recording;
    std::optional<std::string> error;
    bool killSwitch = false;
    std::shared_ptr<CaptureSessionControl> session;
    std::shared_ptr<AuthorizationClient> authorization;
    std::shared_ptr<AdhocMeetingClient> adhoc;
    bool stopping = false;
    std::vector<std::function<void()>> queuedBehindStop;
    bool checkRefuses = false;
    int checks = 0;
    std::vector<RuzoviredMeeting> polled;
    // Stands still until the test assigns it, so a meeting's times can be compared with a fixed
    // instant.
    Instant pollNow{};
    std::vector<ConsentDecision> keptAnswers;
    std::vector<std::vector<HealthReason>> refusedReasons;
    int folderRebuilds = 0;
    int consentClears = 0;
    int classifyDrops = 0;
    std::optional<HaloSurface> surface;
    std::optional<RuzoviredIdentity> identity;

    std::optional<std::string> startingMeetingId() const override { return starting; }
    // Passing nothing ends the start under way, while `setRecordingMeetingId` takes a plain id and
    // so can set a recording but not clear one; a test clears `recording` directly.
    void setStartingMeetingId(std::optional<std::string> meetingId) override {
        starting = std::move(meetingId);
    }
    void setLastError(std::optional<std::string> sentence) override { error = std::move(sentence); }
    bool killSwitchOn() const override { return killSwitch; }
    std::shared_ptr<CaptureSessionControl> recordingSession() const override { return session; }
    std::optional<std::string> recordingMeetingId() const override { return recording; }
    void setRecordingMeetingId(std::string meetingId) override { recording = std::move(meetingId); }
    bool stopUnderWay() const override { return stopping; }
    // The work is stored and not run, whatever `stopping` says; the test calls the entries itself
    // to play the end of the stop.
    void afterStops(std::function<void()> work) override { queuedBehindStop.push_back(std::move(work)); }
    void rebuildFolderIfMoved() override { ++folderRebuilds; }
    std::shared_ptr<AuthorizationClient> authorizationClient() const override { return authorization; }
    std::shared_ptr<AdhocMeetingClient> adhocClient() const override { return adhoc; }
    std::shared_ptr<AuthorizationStore> authorizations() const override { return nullptr; }
    std::shared_ptr<RecordingStore> recordingStore() const override { return nullptr; }
    // Answers before it returns, so the rest of the start runs inside this call. The count goes up
    // first, so the callback already sees its own check in `checks`.
    void refusedByPreMeetingCheck(const RuzoviredMeeting&, bool,
                                  std::function<void(bool refused)> answered) override {
        ++checks;
        answered(checkRefuses);
    }
    void keepRecordAnswer(const ConsentDecision& decision) override { keptAnswers.push_back(decision); }
    void noteStartRefused(const std::vector<HealthReason>& reasons) override {
        refusedReasons.push_back(reasons);
    }
    Instant pollClockNow() const override { return pollNow; }
    // Returns a copy of the first meeting with the id, so a later change to `polled` does not
    // reach the caller; an unknown id gives nothing.
    std::optional<RuzoviredMeeting> polledMeeting(const std::string& meetingExternalId) const override {
        for (const auto& meeting : polled) {
            if (meeting.externalId == meetingExternalId)
                return meeting;
        }
        return std::nullopt;
    }
    // Counts the request only; there is no pending consent here to clear.
    void clearPendingConsent() override { ++consentClears; }
    void dropClassifyCard() override { ++classifyDrops; }
    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(HaloSurface shown) override { surface = std::move(shown); }
    std::optional<RuzoviredIdentity> signedInIdentity() const override { return identity; }
};

}  // namespace ruzovired
