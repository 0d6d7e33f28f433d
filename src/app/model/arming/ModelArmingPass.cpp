/*
 * Connects the arming pass to the central model: reads come from the model, its flows or its
 * internals, and results go back the same way. It holds nothing but the model, so two calls in one
 * pass may see different state if something changed between them. Settling the prompts is the one
 * step handed to a worker here; the rest is called directly on the caller's thread. The recorded
 * meetings' ids are lent by reference and also feed the upcoming rows, so a refresh belongs before
 * the rows are asked for.
 */
#include "model/arming/ModelArmingPass.h"

#include "consent/ConsentStore.h"
#include "model/CentralModelFlows.h"
#include "model/MeetingPolling.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/arming/MeetingPrompts.h"
#include "model/library/RecordedMeetings.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/Executor.h"

namespace ruzovired {

const std::vector<RuzoviredMeeting>& ModelArmingPass::polledMeetings() const {
    return model_.lastPolledMeetings();
}

void ModelArmingPass::keepPolledMeetings(std::vector<RuzoviredMeeting> meetings) {
    model_.setLastPolledMeetings(std::move(meetings));
}

std::optional<MeetingPoller::PollSnapshot> ModelArmingPass::lastPollSnapshot() const {
    // The poller is looked up on each call because there may be none; the caller then gets nothing
    // instead of an old snapshot.
    const auto& poller = ModelInternals::of(model_).polling_->poller();
    if (!poller)
        return std::nullopt;
    return poller->pollSnapshot();
}

void ModelArmingPass::followClockSkew(double seconds) {
    // Handed to the call snapshot, which keeps its own skew, so a new value has to be passed on
    // when the poll's clock shifts.
    model_.haloCallSnapshot().setClockSkew(seconds);
}

void ModelArmingPass::refreshRecordedMeetings() {
    model_.flowMap().recordedMeetings().refresh();
}

// Lent from the recorded meetings' flow, not copied; a caller that needs the ids as they were
// before a refresh must copy them.
const std::set<std::string>& ModelArmingPass::recordedMeetingIds() const {
    return model_.flowMap().recordedMeetings().ids();
}

std::set<std::string> ModelArmingPass::willRecordIds(Instant now) {
    return model_.flowMap().armedStarts().willRecordIds(now);
}

void ModelArmingPass::reconcileArmedStarts(Instant now) {
    ModelInternals::of(model_).armedStarts_->reconcile(now);
}

std::optional<std::string> ModelArmingPass::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

std::optional<std::string> ModelArmingPass::startingMeetingId() const {
    return model_.startingMeetingId();
}

void ModelArmingPass::settlePrompts(std::vector<RuzoviredMeeting> listed, Instant now, bool recordingEnabled,
                                    std::set<std::string> settled) {
    // The task owns the list and the settled ids and shares the coordinator, so it depends on
    // neither this object nor the model when it runs. `now` is the pass's time, however long the
    // task waits in the queue.
    ModelInternals::of(model_).deps_.background->post(
        [coordinator = model_.flowMap().meetingPrompts().coordinator(), listed = std::move(listed), now,
         recordingEnabled,
         settled = std::move(settled)] { coordinator->refresh(listed, now, recordingEnabled, settled); });
}

std::vector<UpcomingMeetingRow> ModelArmingPass::upcomingRows(const std::vector<RuzoviredMeeting>& listed,
                                                              Instant now,
                                                              const std::set<std::string>& armed) {
    // Runs on the calling thread, while `settlePrompts` only queues its work, so these rows may be
    // computed before that refresh has run. The calendar is read on each call, so a changed time
    // zone shows in the next rows.
    return model_.flowMap().meetingPrompts().coordinator()->upcoming(
        listed, now, model_.flowMap().recordedMeetings().ids(), armed, ZoneCalendar::current());
}

void ModelArmingPass::publishRows(std::vector<UpcomingMeetingRow> rows) {
    // The rows are wrapped as a checked list, which is also where `publishedRows` reads them back.
    model_.setMeetings(MeetingListState::checked(std::move(rows)));
}

std::vector<UpcomingMeetingRow> ModelArmingPass::publishedRows() const {
    return model_.meetings().rows();
}

MeetingStartPolicy ModelArmingPass::meetingStartPolicy() const {
    return model_.meetingStartPolicy();
}

void ModelArmingPass::skipMeeting(const RuzoviredMeeting& meeting) {
    model_.flowMap().meetingDecisions().skipMeeting(meeting);
}

std::optional<std::string> ModelArmingPass::promotedMeetingId() const {
    return model_.promotedMeetingId();
}

void ModelArmingPass::setPromotedMeetingId(std::optional<std::string> meetingExternalId) {
    model_.setPromotedMeetingId(std::move(meetingExternalId));
}

bool ModelArmingPass::asksMicrophoneAhead() const {
    return model_.flowMap().desktopNotices().asksMicrophoneAhead();
}

void ModelArmingPass::followReminders(const std::optional<UpcomingMeetingRow>& target, Instant now,
                                      const CheckSupplier& check) {
    // Stale reminders are withdrawn before new ones are considered, both against the same target
    // and time, so a reminder for a former target does not linger beside the new one.
    ModelInternals::of(model_).reminders_->withdrawStale(target, now);
    ModelInternals::of(model_).reminders_->remindAhead(target, now, check);
}

void ModelArmingPass::followHealth(Instant now, bool promoted, const CheckReference& check) {
    // The health flow may be absent; the pass then goes on and `check` is not called from here.
    if (ModelInternals::of(model_).armedHealth_)
        ModelInternals::of(model_).armedHealth_->follow(now, promoted, check);
}

void ModelArmingPass::updateHaloSurface(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                                        const CheckSupplier& check) {
    model_.flowMap().haloSurfaceChoice().update(now, promoted, check);
}

void ModelArmingPass::announceStuckUploads() {
    // The second argument tells the notices whether the Halo already shows a stuck recording; with
    // no surface at all it is false.
    const auto& surface = ModelInternals::haloSurface(model_);
    ModelInternals::of(model_).stuckNotices_.announce(model_.flowMap().recordedMeetings().stuckUploadRows(),
                                                      surface && surface->get<HaloStuckRecording>());
}

std::shared_ptr<const PermissionInspector> ModelArmingPass::permissions() const {
    return ModelInternals::of(model_).deps_.permissions;
}

bool ModelArmingPass::isPaired() const {
    return model_.isPaired();
}

bool ModelArmingPass::sessionExpired() const {
    return model_.sessionExpired();
}

bool ModelArmingPass::killSwitchOn() const {
    return model_.killSwitchOn();
}

RecordingsFolder ModelArmingPass::recordingsFolder() const {
    // Whatever this throws passes through to the pre-meeting check, which has to handle it.
    return model_.flowMap().recordingsFolderFlow().current();
}

bool ModelArmingPass::notificationsGranted() const {
    // The coordinator is asked about first: without one the stored grant is not consulted, so a
    // missing permission is not reported for notices that could not be placed.
    return ModelInternals::of(model_).deps_.flows->hasNotificationCoordinator()
               ? model_.notificationsGranted()
               : true;
}

std::shared_ptr<ConsentStoring> ModelArmingPass::consentStore() const {
    // Fetched from the server stack each time and shared with the caller; keeping the pointer
    // across passes could leave answers going to a replaced store.
    return model_.flowMap().serverStack().consentStore();
}

void ModelArmingPass::refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) {
    // Takes the same route as a refusal from the armed starts, so both are announced alike.
    model_.flowMap().recordingStart().announceRefusal(sentence, reasons);
}

}  // namespace ruzovired
