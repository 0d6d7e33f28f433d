/*
 * Turns the call detector's events into a call offer or a meeting's consent card, and the user's
 * agreement into an ad-hoc recording. Events hop from the detector's queue to the main executor
 * before they touch the flow's state. An offer blocked by another surface waits in deferred_ and
 * is tried again when the surface changes, while answeredIds_ keeps answered calls from being
 * offered again. The object must already be owned by a shared pointer when detection starts:
 * posted tasks hold weak references and do nothing without an owner.
 */
#include "model/halo/UnplannedCalls.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "auth/ClientTooOldCopy.h"
#include "diagnostics/EventLogRelay.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/RequiredCollaborator.h"
#include "model/halo/UnplannedCallModel.h"
#include "settings/HaloFeatures.h"
#include "settings/RuzoviredSettings.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

constexpr const char* callsKillSwitchSentence =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";
constexpr const char* callsNotPairedSentence = "Not paired \u2014 sign in before recording.";

std::string callsLowerCaseUuid() {
    std::string text = Uuid::random().string();
    // The character goes through unsigned char because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

UnplannedCalls::UnplannedCalls(Dependencies dependencies, UnplannedCallModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // The defaults are not required: without them detection and the unplanned-calls preference
    // both count as on.
    requireCollaborator("UnplannedCalls", deps_.mainExecutor, "a main executor");
    requireCollaborator("UnplannedCalls", deps_.eventLog, "an event log");
    requireCollaborator("UnplannedCalls", deps_.callSnapshot, "the call snapshot");
    requireCollaborator("UnplannedCalls", deps_.now, "a clock");
    requireCollaborator("UnplannedCalls", deps_.makeDetector, "a detector factory");
}

UnplannedCalls::~UnplannedCalls() {
    if (detector_)
        detector_->stop();
}

void UnplannedCalls::startDetection() {
    if (detector_)
        return;
    if (deps_.defaults && !HaloFeatures::isCallDetectionEnabled(*deps_.defaults))
        return;
    // A factory that returns null leaves detector_ empty, so a later call tries again; once a
    // detector exists, further calls do nothing.
    detector_ = deps_.makeDetector(detectorHooks());
    if (!detector_)
        return;
    // The log is attached before the start, so it is in place for whatever the detector does
    // first.
    detector_->setEventLog(deps_.eventLog);
    detector_->start();
}

// The detector reads only the snapshot and the preference from its own queue; its events come to
// the main thread and find the flow there or are dropped.
UnplannedCallDetector::Hooks UnplannedCalls::detectorHooks() {
    const auto snapshot = deps_.callSnapshot;
    // The hooks hold the shared objects themselves, not the flow, because they run on another
    // queue. The preference is loaded on each call, so a change takes effect without restarting
    // the detector.
    auto isEnabled = [defaults = deps_.defaults, snapshot] {
        return (!defaults || RuzoviredSettings::load(*defaults).unplannedCalls) && snapshot->paired();
    };
    auto onEvent = [flow = weak_from_this(), main = deps_.mainExecutor](const UnplannedCallEvent& event) {
        main->post([flow, event] {
            if (const auto self = flow.lock())
                self->handle(event);
        });
    };
    return UnplannedCallDetector::Hooks{std::move(isEnabled),
                                        [snapshot] { return snapshot->sessionIsRunning(); },
                                        [snapshot] { return snapshot->promoted(); }, std::move(onEvent)};
}

void UnplannedCalls::handle(const UnplannedCallEvent& event) {
    std::visit(
        [this](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, UnplannedCallEvent::CallDetected>) {
                offer(payload.platform, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::BrowserCallDetected>) {
                offer(std::nullopt, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::MeetingJoined>) {
                // The join is noted whether or not a card can open, since the nudge shows it too.
                model_.noteMeetingJoined(payload.meetingExternalId);
                openJoinedMeetingCard(payload.platform, payload.meetingExternalId, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::BrowserMeetingJoined>) {
                model_.noteMeetingJoined(payload.meetingExternalId);
                openJoinedMeetingCard(std::nullopt, payload.meetingExternalId, payload.callId);
            } else {
                // Every other payload lands here, so a new event type that has a callId would
                // compile and be treated as an ended call unless it gets its own branch.
                callEnded(payload.callId);
            }
        },
        event.payload());
}

void UnplannedCalls::callEnded(const Uuid& callId) {
    // The held offer goes first: clearing the surface below reports a change, which would
    // otherwise bring up the offer of the call that just ended.
    if (deferred_ && deferred_->callId == callId)
        deferred_.reset();
    const auto shown = model_.haloSurface();
    if (shown && shown->unplannedCallId() == callId)
        model_.setHaloSurface(std::nullopt);
}

bool UnplannedCalls::yieldsNow() const {
    const auto shown = model_.haloSurface();
    return !shown || shown->yieldsToUnplannedCall();
}

// Refused or busy: dropped. Behind a surface that does not yield: held back, the latest only.
void UnplannedCalls::offer(std::optional<ConferencingPlatform> platform, const Uuid& callId) {
    // A refusal here sets no error, as the user has not asked for anything yet.
    if (answeredIds_.contains(callId) || adhocRefusal())
        return;
    // If call A is held and call B arrives, B takes its place and A is forgotten.
    if (!yieldsNow()) {
        deferred_ = DeferredOffer{callId, platform};
        return;
    }
    deferred_.reset();
    // Worked out at the moment of showing, so an offer that was held back reflects the time it
    // appears, not the time the call was detected.
    const bool duringMeeting = deps_.callSnapshot->isCalendarMeetingLive(deps_.now());
    model_.showHaloSurface(HaloSurface(HaloCallOffer{callId, platform, duringMeeting}),
                           LogEvent::HaloSurfaceReason::callOffer);
}

void UnplannedCalls::surfaceDidChange(const std::optional<HaloSurface>& shown) {
    if (!deferred_ || (shown && !shown->yieldsToUnplannedCall()))
        return;
    // Posted, so the offer is not shown from inside the assignment being reported. Several changes
    // may post several tasks; the first to show the offer empties deferred_ and the others find
    // nothing.
    deps_.mainExecutor->post([flow = weak_from_this()] {
        if (const auto self = flow.lock())
            self->offerDeferred();
    });
}

void UnplannedCalls::offerDeferred() {
    if (!deferred_ || !yieldsNow())
        return;
    const auto held = *std::exchange(deferred_, std::nullopt);
    // Going through offer() repeats the answered and refusal checks, whose outcome may have
    // changed during the wait.
    offer(held.platform, held.callId);
}

// The promoted meeting's own call opens its consent card; any other call is an unplanned one.
void UnplannedCalls::openJoinedMeetingCard(std::optional<ConferencingPlatform> platform,
                                           const std::string& meetingExternalId, const Uuid& callId) {
    if (model_.promotedMeetingId() != meetingExternalId || model_.nudgeAnswered(meetingExternalId)) {
        offer(platform, callId);
        return;
    }
    // Unlike an offer, a joined meeting's card is not held back: if the slot is taken now, it is
    // dropped.
    if (!yieldsNow() || adhocRefusal())
        return;
    auto card = model_.nextMeetingConsent();
    // The next consent card may belong to another meeting, which this call must not open.
    if (!card || card->meetingExternalId != meetingExternalId)
        return;
    card->joinedOn = platform;
    if (card->card)
        card->card->inCall = true;
    // Marking the nudge answered keeps it from asking about the same meeting again; a later join
    // of this meeting is then treated as a plain offer.
    model_.markNudgeAnswered(meetingExternalId);
    model_.showHaloSurface(HaloSurface(std::move(*card)), LogEvent::HaloSurfaceReason::joined);
}

std::optional<UnplannedCalls::AdhocRefusal> UnplannedCalls::adhocRefusal() const {
    if (model_.recordingStartsOrRuns())
        return AdhocRefusal{};
    if (model_.killSwitchOn())
        return AdhocRefusal{callsKillSwitchSentence};
    if (model_.clientTooOld())
        return AdhocRefusal{std::string(ClientTooOldCopy::blockedSentence)};
    if (!model_.mayMintAdhoc())
        return AdhocRefusal{callsNotPairedSentence};
    return std::nullopt;
}

bool UnplannedCalls::adhocMayStart() {
    const auto refusal = adhocRefusal();
    if (!refusal) {
        // A start that may go ahead clears the last error; a busy refusal leaves it as it was.
        model_.setLastError(std::nullopt);
        return true;
    }
    if (refusal->sentence)
        model_.setLastError(refusal->sentence);
    return false;
}

HaloCallConsent UnplannedCalls::consentCard(const Uuid& callId, std::optional<ConferencingPlatform> platform,
                                            Instant detectedAt, bool fromOffer, bool duringMeeting) const {
    return HaloCallConsent{callId,       platform,     detectedAt,
                           std::nullopt, std::nullopt, model_.signedInIdentity(),
                           fromOffer,    duringMeeting};
}

void UnplannedCalls::openConsent(Instant now) {
    const auto shown = model_.haloSurface();
    const auto* offered = shown ? shown->get<HaloCallOffer>() : nullptr;
    if (!offered)
        return;
    // The offer pointer aims into the local copy of the surface, so it stays valid while the
    // model's surface is replaced.
    model_.setHaloSurface(
        HaloSurface(consentCard(offered->callId, offered->platform, now, true, offered->duringMeeting)));
}

bool UnplannedCalls::recordNow(Instant now) {
    if (!adhocMayStart())
        return false;
    const auto shown = model_.haloSurface();
    if (shown && shown->get<HaloCallOffer>()) {
        openConsent(now);
        return true;
    }
    // With no offer on the panel the user started this, so the card gets a random call id and no
    // platform.
    model_.setHaloSurface(HaloSurface(consentCard(Uuid::random(), std::nullopt, now, false, false)));
    return true;
}

void UnplannedCalls::dismiss() {
    const auto shown = model_.haloSurface();
    const auto callId = shown ? shown->unplannedCallId() : std::nullopt;
    if (!callId)
        return;
    // The answer is stored before the surface goes, because clearing it may set off a held offer.
    answeredIds_.insert(*callId);
    if (detector_)
        detector_->declined(*callId);
    model_.setHaloSurface(std::nullopt);
    // With the slot free, a classify card that was waiting comes back.
    model_.syncHaloClassify();
}

// The ad-hoc meeting starts on the server's clock and is named by a lower-case capture token.
void UnplannedCalls::recordFromConsent() {
    const auto shown = model_.haloSurface();
    const auto* consentShown = shown ? shown->get<HaloCallConsent>() : nullptr;
    if (!consentShown)
        return;
    HaloCallConsent consent = *consentShown;
    const auto refusal = adhocRefusal();
    // A refusal with a sentence keeps the card up and shows the sentence on it, so the user can
    // try again. A busy refusal passes on to the check below, which takes the card down.
    if (refusal && refusal->sentence) {
        consent.refusal = refusal->sentence;
        model_.setHaloSurface(HaloSurface(consent));
        model_.setLastError(refusal->sentence);
        return;
    }
    model_.setHaloSurface(std::nullopt);
    if (!adhocMayStart()) {
        model_.syncHaloClassify();
        return;
    }
    answeredIds_.insert(consent.callId);
    RuzoviredMeeting meeting;
    meeting.externalId = "adhoc-" + callsLowerCaseUuid();
    meeting.title = "Recording";
    meeting.startsAt = model_.serverNow();
    // The platform is stored before the start is posted, so it is there when the recording asks
    // for it.
    model_.rememberCallPlatform(meeting.externalId, consent.platform);
    deps_.mainExecutor->post([flow = weak_from_this(), meeting] {
        if (const auto self = flow.lock())
            self->model_.startAdhocRecording(meeting);
    });
}

}  // namespace ruzovired
