/*
 * Builds what the Halo's menu displays and carries out what the user picks in it. Inputs are
 * assembled on demand from the model, the Halo's panel and the injected clock and checks, and
 * meetings() builds the list section the same way. Actions look the meeting up again, because the
 * menu may have been open while a poll moved it, then change the Halo's card or call the model.
 * Hiding a meeting and placing a revocation notice go to the background executor; work that
 * outlives a call holds the flow weakly, so it does nothing once the flow is gone.
 */
#include "model/menu/StatusMenuFlow.h"

#include <algorithm>
#include <variant>

#include "halo/HaloModel.h"
#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "meetings/hidden/MeetingHideError.h"
#include "meetings/hidden/MeetingHiding.h"
#include "model/HaloMenuActionsTable.h"
#include "model/RequiredCollaborator.h"
#include "model/menu/StatusMenuModel.h"
#include "notifications/prompts/MeetingNotificationCopy.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "updates/SoftwareUpdating.h"

namespace ruzovired {
namespace {

using MeetingLine = HaloMenuStatus::MeetingLine;

const SystemLog& menuHandlersLog() {
    // Built on first use and shared afterwards; the language makes that first use thread-safe,
    // which matters because the hide worker logs through it too.
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view couldNotHideMeeting = "Couldn\u2019t hide that meeting.";

// The server does not know the meeting: it is already gone, which is what hiding wanted.
bool meetingAlreadyGone(const MeetingHideError& error) {
    // Both the dedicated kind and a plain server error with status 404 count; a 500, for example,
    // stays a failure.
    return error.kind() == MeetingHideErrorKind::meetingNotFound ||
           (error.kind() == MeetingHideErrorKind::server && error.status() == 404);
}

MeetingLine menuLine(const UpcomingMeetingRow& row, bool willRecord) {
    // The last field marks an ad-hoc meeting; it is set just for the consent gate's line in
    // inputs(), which does not come through here.
    return {row.meetingExternalId, row.title, row.timeLabel, willRecord, false};
}

bool menuIdIsAdhoc(const std::string& id) {
    // Ad-hoc ids carry this prefix, so "adhoc-1" matches and such a recording is not searched for
    // among the polled meetings.
    return id.starts_with("adhoc-");
}

std::optional<UpcomingMeetingRow> menuRowFor(const std::vector<UpcomingMeetingRow>& rows,
                                             const std::optional<std::string>& id) {
    // No id and an id that is no longer listed give the same empty answer. A match is returned as
    // a copy, so it does not depend on the list living on.
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& row) {
        return row.meetingExternalId == *id;
    });
    return found == rows.end() ? std::nullopt : std::optional(*found);
}

SignInView::Phase menuSignInViewPhase(const SignInPhase& phase) {
    if (const auto* pick = std::get_if<SignInPhase::PickOrg>(&phase.value))
        return SignInView::Phase::pickOrg(pick->orgs);
    if (phase.is<SignInPhase::Registering>())
        return SignInView::Phase::registering();
    // The fallback for whatever phase is left; closedSignIn lets through just the three phases of
    // a running sign-in, so there it means waiting for the browser.
    return SignInView::Phase::waitingForBrowser();
}

}  // namespace

StatusMenuFlow::StatusMenuFlow(Dependencies dependencies, StatusMenuModel& model, HaloModel& halo)
    : deps_(std::move(dependencies)), model_(model), halo_(halo) {
    // The methods below call these without testing them, so a missing one is refused at
    // construction. The updater lookup must exist but may still return null when asked.
    requireCollaborator("StatusMenuFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("StatusMenuFlow", deps_.background, "a background executor");
    requireCollaborator("StatusMenuFlow", deps_.now, "a clock");
    requireCollaborator("StatusMenuFlow", deps_.updater, "the updater lookup");
    requireCollaborator("StatusMenuFlow", deps_.sections, "the meeting sections");
    requireCollaborator("StatusMenuFlow", deps_.consentGateCardCanShow, "the consent gate's check");
}

// ---- The menu's inputs. ----

// The card the Halo would show at the server's time, a dismissed one included.
std::optional<HaloMenuStatus::PremeetingCard> StatusMenuFlow::premeetingCard(Instant serverNow) const {
    // The true asks for dismissed nudges as well; the card's last field then tells the menu
    // whether this one was dismissed.
    const auto nudge = model_.nudgeCandidate(serverNow, model_.nextMeetingRow(), true);
    if (!nudge)
        return std::nullopt;
    return HaloMenuStatus::PremeetingCard{nudge->hasJoinLink, nudge->inCall, nudge->provider,
                                          model_.nudgeDismissed(nudge->meetingExternalId)};
}

HaloMenuStatus::Inputs StatusMenuFlow::inputs(Instant now) const {
    HaloMenuStatus::Inputs inputs;
    const std::vector<UpcomingMeetingRow> rows = model_.meetings().rows();
    // A promoted meeting that has dropped out of the list leaves the armed line empty instead of
    // showing a stale title.
    if (const auto promoted = menuRowFor(rows, model_.promotedMeetingId()))
        inputs.armedMeeting = menuLine(*promoted, promoted->willRecord);
    // With rows A skipped, B recorded and C open, C becomes the next meeting, and A, being the
    // first row, also fills the skipped line below.
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next != rows.end())
        inputs.nextMeeting = menuLine(*next, false);
    if (inputs.nextMeeting) {
        const auto sections = meetings(now);
        // Tells the menu whether the list already displays this meeting as its next one; both
        // sides are compared by id because the sections are built separately.
        inputs.nextShownInList = sections.next && sections.next->item.id == inputs.nextMeeting->id;
    }
    if (!rows.empty() && rows.front().isSkipped)
        inputs.skippedMeeting = menuLine(rows.front(), false);

    // One copy of the panel serves the pause flag, reasons and elapsed time, so they describe the
    // same moment.
    const PanelState panel = halo_.panel();
    inputs.isPaused = std::holds_alternative<PanelState::Paused>(panel.kind);
    inputs.reasons = panel.reasons();
    inputs.elapsedSeconds = panel.elapsedSeconds();

    const auto& recordingMeetingId = model_.recordingMeetingId();
    // An ad-hoc recording gets no title from here, and neither does a meeting that the last poll
    // no longer contains.
    if (recordingMeetingId && !menuIdIsAdhoc(*recordingMeetingId)) {
        const auto& polled = model_.lastPolledMeetings();
        const auto found = std::find_if(polled.begin(), polled.end(), [&](const RuzoviredMeeting& meeting) {
            return meeting.externalId == *recordingMeetingId;
        });
        if (found != polled.end())
            inputs.recordingTitle = found->title;
    }

    const auto& pendingConsent = model_.pendingConsent();
    // The pending meeting alone is not enough: the gate must also be able to show its card, or the
    // menu would offer a line that opens nothing.
    if (pendingConsent && deps_.consentGateCardCanShow()) {
        const std::string& id = pendingConsent->externalId;
        const auto row = menuRowFor(rows, id);
        // The listed row supplies title and time when there is one; otherwise the title is derived
        // from the pending meeting and the time label stays empty.
        inputs.consentGate =
            MeetingLine{id, row ? row->title : MeetingNotificationCopy::displayTitle(*pendingConsent),
                        row ? row->timeLabel : std::string(), false, menuIdIsAdhoc(id)};
    }

    inputs.state = model_.state();
    inputs.isPaired = model_.isPaired();
    inputs.sessionExpired = model_.sessionExpired();
    inputs.hasResidualCredentials = model_.hasResidualCredentials();
    inputs.lastError = model_.lastError();
    inputs.pendingUploads = model_.pendingUploads();
    inputs.sessionIsLive = model_.sessionIsLive();
    inputs.killSwitchOn = model_.killSwitchOn();
    inputs.closedSignIn = closedSignIn();

    // Read once for the nudge card and the auto-stop countdown, while the caller's now dates the
    // inputs and the meeting list.
    const Instant current = deps_.now();
    // The skew is in fractional seconds and is converted to the clock's own unit before adding:
    // 2.5 moves the time two and a half seconds ahead, -1 one second back.
    inputs.premeetingCard =
        premeetingCard(current + std::chrono::duration_cast<Instant::duration>(
                                     std::chrono::duration<double>(model_.pollClockSkew())));
    if (const auto& autoStop = model_.pendingAutoStop()) {
        // Without a deadline the current time stands in for it, so the countdown is computed from
        // two equal times.
        inputs.autoStop = HaloMenuStatus::AutoStop{
            HaloMenuStatus::autoStopReason(autoStop->callAppName),
            HaloMenuStatus::autoStopSecondsLeft(model_.pendingAutoStopDeadline().value_or(current), current)};
    }
    inputs.now = now;
    inputs.settingsPages = model_.settingsPages();
    return inputs;
}

HaloMenuMeetings::Sections StatusMenuFlow::meetings(Instant now) const {
    HaloMenuMeetings::Request request;
    for (const RuzoviredMeeting& meeting : model_.lastPolledMeetings()) {
        // A meeting whose join provider maps to no known platform gets no entry, so the lookup by
        // id finds nothing for it.
        if (const auto platform = platformForJoinProvider(meeting.joinProvider))
            request.platforms[meeting.externalId] = std::string(displayName(*platform));
    }
    // One obstacle is enough to turn recording off: a paired computer with the kill switch off
    // still gets false while another meeting is starting.
    request.canRecord =
        model_.isPaired() && !model_.killSwitchOn() && !model_.sessionIsLive() && !model_.startingMeetingId();
    request.rows = model_.meetings().rows();
    request.now = now;
    request.recordingMeetingId = model_.recordingMeetingId();
    // The promoted id is passed on just when a row carries it, so the sections are not given an id
    // they cannot find.
    if (menuRowFor(request.rows, model_.promotedMeetingId()))
        request.promotedMeetingId = model_.promotedMeetingId();
    return deps_.sections(request);
}

// Only while a sign-in runs that the user closed on the Halo.
std::optional<HaloSignIn> StatusMenuFlow::closedSignIn() const {
    const SignInPhase& phase = model_.signInPhase();
    const bool underWay = phase.is<SignInPhase::PickOrg>() || phase.is<SignInPhase::WaitingForBrowser>() ||
                          phase.is<SignInPhase::Registering>();
    // Both conditions are needed: the closed flag alone could describe a sign-in that has already
    // ended, and a running one that is still open needs no line in the menu.
    if (!model_.signInClosedByUser() || !underWay)
        return std::nullopt;
    return HaloSignIn{menuSignInViewPhase(phase),
                      model_.signInWorkspaceName(),
                      std::nullopt,
                      false,
                      std::nullopt,
                      std::nullopt};
}

// ---- The meeting actions on the Halo's cards. ----

bool StatusMenuFlow::showsCountdown() const {
    const auto surface = halo_.haloSurface();
    // Tests the kind of card in the slot, not its meeting, so a countdown for another meeting
    // counts as well.
    return surface && surface->get<HaloCountdown>();
}

// Each "expecting" action refuses when the meeting moved while the menu was open.
bool StatusMenuFlow::recordMeetingFromHaloMenu(const std::string& expecting) {
    const auto next = model_.nextMeetingRow();
    // The card is asked for just when the next meeting is still the one the user saw; a moved
    // meeting and a refused offer both end in the same message.
    const auto card =
        next && next->meetingExternalId == expecting ? model_.consentOfferCard(*next) : std::nullopt;
    if (!card) {
        model_.setLastError(std::string(menuChangedSentence));
        return false;
    }
    // A running countdown stays in place and the press counts as handled; showing the offer card
    // would take its slot.
    if (showsCountdown())
        return true;
    model_.showHaloSurface(HaloSurface(*card), LogEvent::HaloSurfaceReason::menu);
    return true;
}

bool StatusMenuFlow::recordChosenMeetingFromHaloMenu(const std::string& meetingExternalId) {
    const auto rows = model_.meetings().rows();
    // Searches the whole list, since the user may choose a later meeting than the next one.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    auto card = row != rows.end() ? model_.consentOfferCard(*row) : std::nullopt;
    if (!card) {
        model_.setLastError(std::string(menuChangedSentence));
        return false;
    }
    if (showsCountdown())
        return true;
    // The flag and the logged reason set this card apart from the one recordMeetingFromHaloMenu
    // shows for the next meeting.
    card->chosenFromMenu = true;
    model_.showHaloSurface(HaloSurface(std::move(*card)), LogEvent::HaloSurfaceReason::chosen);
    return true;
}

bool StatusMenuFlow::showHaloMenuRefusal() {
    const auto next = model_.nextMeetingRow();
    auto card = next ? model_.consentOfferCard(*next) : std::nullopt;
    // False means that nothing was shown and the caller has to tell the user another way; the
    // slot's present card can also forbid the refusal.
    if (!card || !HaloSurface::refusalMayTakeSlot(halo_.haloSurface()))
        return false;
    // Takes the error as it stands now, so the refused action must have set it before this is
    // called.
    card->refusal = model_.lastError();
    model_.setHaloSurface(HaloSurface(std::move(*card)));
    return true;
}

bool StatusMenuFlow::skipMeetingFromHaloMenu(const std::string& expecting) {
    const auto next = model_.nextMeetingRow();
    if (!next || next->meetingExternalId != expecting) {
        model_.setLastError(std::string(menuChangedSentence));
        return false;
    }
    const auto surface = halo_.haloSurface();
    // A card for a different meeting is left alone. For this one the countdown is stopped first,
    // then the card answered, and the skip itself comes last in either case.
    if (surface && surface->meetingExternalId() == expecting) {
        if (surface->get<HaloCountdown>())
            model_.stopPreRoll();
        halo_.answerHaloNudge();
    }
    halo_.skipNextMeeting();
    return true;
}

void StatusMenuFlow::showHaloCardAgain() {
    const auto next = model_.nextMeetingRow();
    if (!next)
        return;
    // Must come before the candidate lookup below, which leaves dismissed nudges out. It takes
    // effect even when the slot turns out to be held.
    model_.forgetNudgeDismissal(next->meetingExternalId);
    const auto surface = halo_.haloSurface();
    // A card that a poll may not recompute keeps the slot; an empty slot or a recomputable card
    // gives way to the nudge.
    if (surface && surface->pollAuthority().kind() != HaloSurface::PollAuthority::Case::recomputable)
        return;
    if (const auto nudge = model_.nudgeCandidate(model_.pollClockNow(), next, false))
        model_.setHaloSurface(HaloSurface(*nudge));
}

void StatusMenuFlow::cardPrimaryFromHaloMenu() {
    // Puts the nudge back first, because the Halo's actions below work on the card in the slot. If
    // another kind of card kept the slot, the press does nothing.
    showHaloCardAgain();
    const auto surface = halo_.haloSurface();
    // Points into the local copy of the surface, which therefore has to stay in scope until the
    // nudge has been read.
    const auto* nudge = surface ? surface->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    // The card's own text table decides, so the menu row does the same as the button the card
    // would show: join if it joins, otherwise record.
    if (HaloMeetingCardTexts::primary(nudge->hasJoinLink, nudge->inCall, nudge->provider).joins)
        halo_.joinFromHaloNudge();
    else
        halo_.recordFromHaloNudge();
}

void StatusMenuFlow::recordWithoutJoiningFromHaloMenu() {
    showHaloCardAgain();
    // Checked again after the attempt to show the card, since a countdown or other surface may
    // have kept the slot.
    const auto surface = halo_.haloSurface();
    if (surface && surface->get<HaloNudge>())
        halo_.recordFromHaloNudge();
}

// ---- The rows that reach past the model. ----

void StatusMenuFlow::setPlaceRefusedPressNotice(PlacePressNotice place) {
    // Until this is called the placer is empty and refused presses are just logged; a later call
    // replaces the earlier placer.
    placeRefusedPressNotice_ = std::move(place);
}

void StatusMenuFlow::placeRefusedPressNoticeFromMenu(const std::string& title, const std::string& sentence) {
    if (!placeRefusedPressNotice_) {
        menuHandlersLog().notice("halo menu: no press notice before the notices start \u2014 " + title);
        return;
    }
    placeRefusedPressNotice_(title, sentence);
}

void StatusMenuFlow::checkForUpdatesFromMenu() {
    // Asked for at the time of the press, so an updater that starts or stops later is taken into
    // account.
    const auto updater = deps_.updater();
    if (!updater) {
        menuHandlersLog().notice("halo menu: no updater runs; the update check was not started");
        return;
    }
    updater->checkForUpdates();
}

void StatusMenuFlow::retryFailedUploadsFromHaloMenu() {
    // The retry may finish after this object is gone, so the callback holds it weakly. The flow
    // has to be owned by a shared_ptr; otherwise the lock fails and the outcome is dropped.
    const std::weak_ptr<StatusMenuFlow> weak = weak_from_this();
    const auto run = model_.retryEveryFailedUpload([weak](std::vector<std::string> refusals) {
        const auto self = weak.lock();
        if (!self)
            return;
        // Runs before the refusals are looked at, because successful retries change the pending
        // uploads too.
        self->model_.refreshRecordedMeetings();
        if (refusals.empty())
            return;
        menuHandlersLog().notice("retry uploads: " + std::to_string(refusals.size()) + " refused");
        // With three refusals the log records the count 3, while the user reads the first sentence
        // and is taken to the meetings pane.
        self->model_.setLastError(refusals.front());
        self->model_.openSettingsPane(SettingsPane::meetings);
    });
    // Handled from the returned value, since this outcome concerns the start of the run; other
    // results need nothing more here.
    if (run == UploadRetry::EveryRun::libraryUnreadable) {
        menuHandlersLog().error("retry uploads: the recording library could not be read");
        model_.openSettingsPane(SettingsPane::meetings);
    }
}

// The server call blocks, so it runs on a worker; its outcome lands on the main thread.
void StatusMenuFlow::hideMeetingFromHaloMenu(const std::string& meetingExternalId) {
    // Fetched before the post because the model belongs to the main thread; the worker gets its
    // own share of the client.
    const std::shared_ptr<const MeetingHiding> client = model_.meetingHideClient();
    if (!client) {
        model_.setLastError(std::string(couldNotHideMeeting));
        return;
    }
    // Captures copies and no bare this, so the worker does not depend on the flow still existing.
    deps_.background->post([weak = weak_from_this(), main = deps_.mainExecutor, client, meetingExternalId] {
        bool gone = false;
        try {
            client->hide(meetingExternalId, {});
            // Reached when the call returned without throwing; otherwise gone stays false unless
            // the error shows that the server has no such meeting.
            gone = true;
        } catch (const MeetingHideError& error) {
            gone = meetingAlreadyGone(error);
            if (!gone)
                menuHandlersLog().notice("hide from menu failed: " + std::string(error.what()));
        } catch (const std::exception& error) {
            menuHandlersLog().notice("hide from menu failed: " + std::string(error.what()));
        }
        main->post([weak, gone] {
            const auto self = weak.lock();
            if (!self)
                return;
            // The row is not removed here; the immediate poll fetches the list again, and a
            // failure reaches the user as the last error.
            if (gone)
                self->model_.requestImmediatePoll();
            else
                self->model_.setLastError(std::string(couldNotHideMeeting));
        });
    });
}

// The notice waits on the notification server, so it is placed on a worker.
void StatusMenuFlow::announceTranscriptRevoked(const RevocationSyncLoop::Notice& notice) {
    auto place = model_.placeRevocationNotice();
    // Calling an empty function would throw, so the notice is logged and dropped when no hook is
    // in place yet.
    if (!place) {
        menuHandlersLog().notice("revocation: a transcript was deleted before the notices started");
        return;
    }
    // Both the hook and the notice are captured by value, since the caller's reference may end
    // before the worker runs.
    deps_.background->post([place = std::move(place), notice] { place(notice); });
}

// ---- The rows that end in the model's own entry points. ----

const std::optional<std::string>& StatusMenuFlow::lastError() const {
    return model_.lastError();
}

void StatusMenuFlow::setLastError(std::optional<std::string> value) {
    model_.setLastError(std::move(value));
}

bool StatusMenuFlow::notificationsGranted() const {
    return model_.notificationsGranted();
}

const std::optional<RuzoviredMeeting>& StatusMenuFlow::pendingConsent() const {
    return model_.pendingConsent();
}

std::optional<Url> StatusMenuFlow::apiBaseURL() const {
    // The address, the links and the sign-in steps go to the Halo's model, which this flow already
    // holds, and not through StatusMenuModel.
    return halo_.apiBaseURL();
}

void StatusMenuFlow::openURL(const Url& url) {
    halo_.openURL(url);
}

void StatusMenuFlow::openSettingsPane(SettingsPane pane) {
    model_.openSettingsPane(pane);
}

void StatusMenuFlow::requestSignOutFromMenu() {
    model_.requestSignOutFromMenu();
}

void StatusMenuFlow::startOverFromHalo() {
    halo_.startOverFromHalo();
}

void StatusMenuFlow::quitFromHalo() {
    halo_.quitFromHalo();
}

void StatusMenuFlow::beginSignInFromHalo() {
    halo_.beginSignInFromHalo();
}

void StatusMenuFlow::reopenSignInFromHalo() {
    halo_.reopenSignInFromHalo();
}

void StatusMenuFlow::cancelSignInFromHalo() {
    halo_.cancelSignInFromHalo();
}

void StatusMenuFlow::reopenHaloSignInCard() {
    model_.reopenHaloSignInCard();
}

bool StatusMenuFlow::recordNowFromHaloShowingRefusal(Instant now) {
    // The menu gets the answer unchanged; on false it can follow with showHaloMenuRefusal, which
    // puts the last error on the card.
    return model_.recordNowFromHaloShowingRefusal(now);
}

bool StatusMenuFlow::reopenHaloConsentGate(const std::string& expecting) {
    // The id is compared further down, so unlike the skip and record actions above this one sets
    // no message itself.
    return model_.reopenHaloConsentGate(expecting);
}

void StatusMenuFlow::unskipMeeting(const std::string& meetingExternalId) {
    model_.unskipMeeting(meetingExternalId);
}

void StatusMenuFlow::showHaloStopCard() {
    model_.showHaloStopCard();
}

bool StatusMenuFlow::undoAutoStopFromHalo() {
    // Hands back the Halo's answer, since the auto-stop may have run out while the menu was open.
    return halo_.undoAutoStopFromHalo();
}

PanelState StatusMenuFlow::panel() const {
    // A fresh copy per call; inputs() takes its own, so the two can differ if the panel changes in
    // between.
    return halo_.panel();
}

void StatusMenuFlow::openPermissionSettingsFromHalo(HealthReason reason) {
    halo_.openPermissionSettingsFromHalo(reason);
}

}  // namespace ruzovired
