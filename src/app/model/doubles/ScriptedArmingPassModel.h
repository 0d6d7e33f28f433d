/*
 * Stands in for the model during an arming pass: the getters hand back fields the test filled in,
 * while calls with an effect append to `lines` or overwrite a field. Some state runs both ways:
 * the meetings, the published rows and the promoted id are replaced by the pass and read back by
 * later getters, so a second pass on the same object starts from what the first one left. Fields
 * that hold a call's arguments show its latest call, whereas `lines` and `refusals` keep growing
 * until the test clears them.
 */
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "consent/ConsentStoring.h"
#include "model/arming/ArmingPassModel.h"

namespace ruzovired {

// The arming pass's view of the model as a test sets it: the polled meetings, the rows the prompts
// leave, the recorded, armed, recording and starting meetings, the start policy and what the check
// reads; keeps what the pass hands on (prompts settled, rows published, skips, refusals and the
// flows each pass ends in) as lines, in order. A folder that is not set throws, as one that cannot be
// told does. Test thread only.
class ScriptedArmingPassModel final : public ArmingPassModel {
  public:
    std::vector<RuzoviredMeeting> meetings;
    // What the running poller last saw; nothing: no poller runs.
    std::optional<MeetingPoller::PollSnapshot> snapshot;
    // What `upcomingRows` answers, whatever it is asked.
    std::vector<UpcomingMeetingRow> upcoming;
    // Both an input and a result: a test can fill it as the rows of an earlier pass, and
    // `publishRows` then replaces them.
    std::vector<UpcomingMeetingRow> published;
    std::set<std::string> recorded;
    std::set<std::string> willRecord;
    std::optional<std::string> recording;
    std::optional<std::string> starting;
    std::optional<std::string> promoted;
    MeetingStartPolicy startPolicy = MeetingStartPolicy::ask;
    bool asksAhead = true;
    // Null until the test sets it, as is `store`; the getters pass either pointer on as it is.
    std::shared_ptr<const PermissionInspector> grants;
    bool paired = true;
    bool expired = false;
    bool killSwitch = false;
    std::optional<RecordingsFolder> folder;
    bool noticesGranted = true;
    std::shared_ptr<ConsentStoring> store;

    // Seen.
    std::vector<std::string> lines;
    // Stays empty until `followClockSkew` is called, which tells a reported skew of 0 from no
    // report at all.
    std::optional<double> skewFollowed;
    std::vector<std::string> settledListed;
    std::set<std::string> settled;
    std::set<std::string> armedAsked;
    // Empty both before any call and after a call without a target; the "reminders" line tells the
    // two apart.
    std::optional<UpcomingMeetingRow> reminderTarget;
    std::optional<bool> healthPromoted;
    std::vector<std::string> refusals;
    // Belongs to the latest refusal alone, while `refusals` keeps the sentence of each one.
    std::vector<HealthReason> refusalReasons;

    const std::vector<RuzoviredMeeting>& polledMeetings() const override { return meetings; }
    // Adds no line, so a test checks this step through `meetings`, which `polledMeetings` answers
    // from afterwards.
    void keepPolledMeetings(std::vector<RuzoviredMeeting> polled) override { meetings = std::move(polled); }
    std::optional<MeetingPoller::PollSnapshot> lastPollSnapshot() const override { return snapshot; }
    void followClockSkew(double seconds) override { skewFollowed = seconds; }
    void refreshRecordedMeetings() override { lines.push_back("refresh recorded"); }
    const std::set<std::string>& recordedMeetingIds() const override { return recorded; }
    std::set<std::string> willRecordIds(Instant) override { return willRecord; }
    void reconcileArmedStarts(Instant) override { lines.push_back("reconcile"); }
    std::optional<std::string> recordingMeetingId() const override { return recording; }
    std::optional<std::string> startingMeetingId() const override { return starting; }
    void settlePrompts(std::vector<RuzoviredMeeting> listed, Instant, bool recordingEnabled,
                       std::set<std::string> settledIds) override {
        lines.push_back(recordingEnabled ? "settle prompts" : "settle prompts, recording off");
        // Cleared first so that ids from an earlier call don't mix with this one's; the ids then
        // keep the order in which the meetings were listed.
        settledListed.clear();
        for (const auto& meeting : listed)
            settledListed.push_back(meeting.externalId);
        settled = std::move(settledIds);
    }
    std::vector<UpcomingMeetingRow> upcomingRows(const std::vector<RuzoviredMeeting>&, Instant,
                                                 const std::set<std::string>& armed) override {
        // Keeps the set the caller passed in, since the answer does not depend on it and would not
        // show a wrong one.
        armedAsked = armed;
        return upcoming;
    }
    void publishRows(std::vector<UpcomingMeetingRow> rows) override {
        lines.push_back("publish rows");
        published = std::move(rows);
    }
    std::vector<UpcomingMeetingRow> publishedRows() const override { return published; }
    MeetingStartPolicy meetingStartPolicy() const override { return startPolicy; }
    // Notes the skip and changes nothing else: the meeting stays in `meetings` and in the rows, so
    // later reads still return it.
    void skipMeeting(const RuzoviredMeeting& meeting) override {
        lines.push_back("skip " + meeting.externalId);
    }
    std::optional<std::string> promotedMeetingId() const override { return promoted; }
    // Adds no line; the new id, or nothing when the promotion is cleared, is what
    // `promotedMeetingId` answers next.
    void setPromotedMeetingId(std::optional<std::string> meetingExternalId) override {
        promoted = std::move(meetingExternalId);
    }
    bool asksMicrophoneAhead() const override { return asksAhead; }
    void followReminders(const std::optional<UpcomingMeetingRow>& target, Instant,
                         const CheckSupplier&) override {
        lines.push_back("reminders");
        reminderTarget = target;
    }
    void followHealth(Instant, bool isPromoted, const CheckReference&) override {
        lines.push_back("health");
        healthPromoted = isPromoted;
    }
    void updateHaloSurface(Instant, const std::optional<UpcomingMeetingRow>&,
                           const CheckSupplier& check) override {
        // Calls the supplier on the spot, so the check is worked out during this call and from the
        // state at this point of the pass. Red traffic gives "surface, check red"; any other value
        // gives plain "surface".
        lines.push_back(check().traffic == PreMeetingCheckResult::Traffic::red ? "surface, check red"
                                                                               : "surface");
    }
    void announceStuckUploads() override { lines.push_back("stuck notice"); }
    std::shared_ptr<const PermissionInspector> permissions() const override { return grants; }
    bool isPaired() const override { return paired; }
    bool sessionExpired() const override { return expired; }
    bool killSwitchOn() const override { return killSwitch; }
    RecordingsFolder recordingsFolder() const override {
        if (!folder)
            throw std::runtime_error("no recordings folder");
        return *folder;
    }
    bool notificationsGranted() const override { return noticesGranted; }
    std::shared_ptr<ConsentStoring> consentStore() const override { return store; }
    // Goes to its own lists and not to `lines`, so a refusal's place among the other steps is not
    // recorded.
    void refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) override {
        refusals.push_back(sentence);
        refusalReasons = reasons;
    }
};

}  // namespace ruzovired
