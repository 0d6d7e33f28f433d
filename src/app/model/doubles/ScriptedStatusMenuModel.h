/*
 * Stands in for the status menu's model: a test assigns the public fields, and the getters hand
 * those values straight back. Actions append a phrase to the one `calls` list, so a test can check
 * both what was asked and in which order. A few members also work on the scripted state: the nudge
 * lookup filters by `dismissed`, forgetting a dismissal edits that list, and the upload retry
 * keeps its completion callback for the test to run.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/menu/StatusMenuModel.h"

namespace ruzovired {

// The model the status menu reads and acts on, as a test sets it: its published state in fields, the
// next meeting's consent card and nudge as the test scripts them, and every operation noted in order
// ("surface shown menu", "sign out asked", ...). Test thread only.
class ScriptedStatusMenuModel final : public StatusMenuModel {
  public:
    MenuBarState menuState = MenuBarState::idle;
    bool paired = true;
    bool expired = false;
    bool residue = false;
    std::optional<std::string> error;
    bool granted = false;
    std::optional<RuzoviredMeeting> consent;
    PendingUploadSummary pending;
    MeetingListState list = MeetingListState::notCheckedYet();
    std::optional<std::string> promoted;
    std::optional<std::string> starting;
    std::optional<std::string> recording;
    std::vector<RuzoviredMeeting> polled;
    bool live = false;
    bool killSwitch = false;
    std::optional<RecordingAutoStop> autoStop;
    std::optional<Instant> autoStopDeadline;
    SignInPhase phase;
    bool signInClosed = false;
    std::optional<std::string> workspace;
    // Handed out separately from `clock`; neither value is applied to the other here, so a test
    // that needs both to agree sets both.
    double skew = 0;
    Instant clock;
    std::optional<UpcomingMeetingRow> next;
    // The consent card offered for a row; nothing: none is offered.
    std::function<std::optional<HaloConsent>(const UpcomingMeetingRow&)> offer;
    std::optional<HaloNudge> nudge;
    // Ids of the meetings whose nudge counts as dismissed; the test adds them, and
    // forgetNudgeDismissal takes them out.
    std::vector<std::string> dismissed;
    // What retryEveryFailedUpload answers at once, independent of whether `retryDone` is ever run.
    UploadRetry::EveryRun retryRun = UploadRetry::EveryRun::started;
    // The callback of the latest retry request. Nothing here runs it, so the test decides when and
    // with what result the retry ends.
    UploadRetry::EveryDone retryDone;
    std::shared_ptr<const MeetingHiding> hider;
    std::function<void(const RevocationSyncLoop::Notice&)> revocationNotice;
    std::vector<std::string> calls;

    MenuBarState state() const override { return menuState; }
    bool isPaired() const override { return paired; }
    bool sessionExpired() const override { return expired; }
    bool hasResidualCredentials() const override { return residue; }
    // Returns a reference to the field, so a caller that keeps it sees later assignments by the
    // test or by setLastError.
    const std::optional<std::string>& lastError() const override { return error; }
    // Changes the field without an entry in `calls`; a test checks `error` itself.
    void setLastError(std::optional<std::string> value) override { error = std::move(value); }
    bool notificationsGranted() const override { return granted; }
    const std::optional<RuzoviredMeeting>& pendingConsent() const override { return consent; }
    const PendingUploadSummary& pendingUploads() const override { return pending; }
    const MeetingListState& meetings() const override { return list; }
    const std::optional<std::string>& promotedMeetingId() const override { return promoted; }
    const std::optional<std::string>& startingMeetingId() const override { return starting; }
    const std::optional<std::string>& recordingMeetingId() const override { return recording; }
    const std::vector<RuzoviredMeeting>& lastPolledMeetings() const override { return polled; }
    bool sessionIsLive() const override { return live; }
    bool killSwitchOn() const override { return killSwitch; }
    const std::optional<RecordingAutoStop>& pendingAutoStop() const override { return autoStop; }
    const std::optional<Instant>& pendingAutoStopDeadline() const override { return autoStopDeadline; }
    HaloMenuStatus::SettingsPages settingsPages() const override { return {}; }
    const SignInPhase& signInPhase() const override { return phase; }
    bool signInClosedByUser() const override { return signInClosed; }
    const std::optional<std::string>& signInWorkspaceName() const override { return workspace; }
    double pollClockSkew() const override { return skew; }
    Instant pollClockNow() const override { return clock; }
    std::optional<UpcomingMeetingRow> nextMeetingRow() const override { return next; }
    std::optional<HaloConsent> consentOfferCard(const UpcomingMeetingRow& row) const override {
        // The check is needed because calling an empty std::function throws
        // std::bad_function_call.
        return offer ? offer(row) : std::nullopt;
    }
    void stopPreRoll() override { calls.emplace_back("pre-roll stopped"); }
    std::optional<HaloNudge> nudgeCandidate(Instant, const std::optional<UpcomingMeetingRow>&,
                                            bool includeDismissed) const override {
        // With a nudge for "m1" and "m1" in `dismissed`, the answer is nothing when
        // includeDismissed is false and the nudge when it is true. The time and the row passed in
        // play no part.
        if (!nudge || (!includeDismissed && nudgeDismissed(nudge->meetingExternalId)))
            return std::nullopt;
        return nudge;
    }
    bool nudgeDismissed(const std::string& meetingExternalId) const override {
        return std::find(dismissed.begin(), dismissed.end(), meetingExternalId) != dismissed.end();
    }
    void forgetNudgeDismissal(const std::string& meetingExternalId) override {
        // Removes every equal entry, so an id listed twice is no longer dismissed after one call.
        // The call is noted even when the id was not in the list.
        std::erase(dismissed, meetingExternalId);
        calls.push_back("dismissal forgotten " + meetingExternalId);
    }
    void showHaloSurface(HaloSurface, LogEvent::HaloSurfaceReason reason) override {
        // Any reason other than `chosen` is noted as "menu", and the surface itself is not noted.
        calls.emplace_back(reason == LogEvent::HaloSurfaceReason::chosen ? "surface shown chosen"
                                                                         : "surface shown menu");
    }
    void setHaloSurface(std::optional<HaloSurface> surface) override {
        // Notes only whether a surface was given, not which one; there is no surface field to
        // update.
        calls.emplace_back(surface ? "surface set" : "surface cleared");
    }
    void openSettingsPane(SettingsPane pane) override {
        // Every pane other than `meetings` gives the same "settings pane" entry.
        calls.emplace_back(pane == SettingsPane::meetings ? "meetings pane" : "settings pane");
    }
    void requestSignOutFromMenu() override { calls.emplace_back("sign out asked"); }
    void reopenHaloSignInCard() override { calls.emplace_back("sign-in card"); }
    bool recordNowFromHaloShowingRefusal(Instant) override {
        calls.emplace_back("record now");
        return true;
    }
    bool reopenHaloConsentGate(const std::string& expecting) override {
        // The id becomes part of the entry: expecting "m1" is noted as "gate m1".
        calls.push_back("gate " + expecting);
        return true;
    }
    void unskipMeeting(const std::string& meetingExternalId) override {
        calls.push_back("unskip " + meetingExternalId);
    }
    void showHaloStopCard() override { calls.emplace_back("stop card"); }
    UploadRetry::EveryRun retryEveryFailedUpload(UploadRetry::EveryDone done) override {
        calls.emplace_back("retry every failed");
        // A second request replaces the callback of the first, which is then dropped without
        // having been run.
        retryDone = std::move(done);
        return retryRun;
    }
    void refreshRecordedMeetings() override { calls.emplace_back("refresh recorded"); }
    std::shared_ptr<const MeetingHiding> meetingHideClient() const override { return hider; }
    void requestImmediatePoll() override { calls.emplace_back("poll"); }
    std::function<void(const RevocationSyncLoop::Notice&)> placeRevocationNotice() const override {
        return revocationNotice;
    }
};

}  // namespace ruzovired
