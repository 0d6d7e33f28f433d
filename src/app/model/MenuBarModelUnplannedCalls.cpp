/*
 * Turns the detector's call events into offers and consent cards on the halo surface, and starts
 * an ad-hoc recording when the user agrees. Events travel from the detector's queue through the
 * main executor to handleUnplannedCall, which goes on to offerCall or openHaloJoinedMeetingCard.
 * From a shown offer the user either reaches a consent card, and from there
 * recordFromHaloCallConsent, or leaves through dismissHaloCall. The steps share the current
 * surface and haloCallAnsweredIds, which keeps an answered call from being offered again.
 * adhocRecordingRefusal is asked again at each stage, because its answer can change while a card
 * is up.
 */
#include <algorithm>
#include <cctype>

#include "auth/ClientTooOldCopy.h"
#include "capture/pulse/PulseProcessActivity.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "model/MenuBarModel.h"
#include "settings/HaloFeatures.h"
#include "settings/RuzoviredSettings.h"
#include "settings/UserDefaults.h"
#include "support/Clocks.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {
namespace {

constexpr const char* callsKillSwitchSentence =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";
constexpr const char* callsNotPairedSentence = "Not paired \u2014 sign in before recording.";

std::string callsLowerCaseUuid() {
    std::string text = Uuid::random().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// The detector reads only the snapshot and the preference from its own queue; its events come to
// the main thread and find the model there or are dropped.
void MenuBarModel::startHaloCallDetection() {
    // A second start is a no-op while a detector exists. If the factory returned null, the member
    // stays empty and a later call tries again.
    if (unplannedCallDetector_)
        return;
    if (deps_.defaults && !HaloFeatures::isCallDetectionEnabled(*deps_.defaults))
        return;
    const auto snapshot = haloCallSnapshot_;
    auto setting = unplannedCallsSetting;
    if (!setting) {
        // Loading on each call lets a changed preference take effect without restarting the
        // detector. Without defaults the feature counts as switched on.
        setting = [defaults = deps_.defaults] {
            return !defaults || RuzoviredSettings::load(*defaults).unplannedCalls;
        };
    }
    QPointer<MenuBarModel> self(this);
    auto isEnabled = [setting, snapshot] { return setting() && snapshot->paired(); };
    auto isRecording = [snapshot] { return snapshot->sessionIsRunning(); };
    auto promoted = [snapshot] { return snapshot->promoted(); };
    // The QPointer is tested inside the posted task and not here, because the model may be
    // destroyed between the post and its run. The executor is captured by value, so posting does
    // not go through the model.
    auto onEvent = [self, main = deps_.mainExecutor](const UnplannedCallEvent& event) {
        main->post([self, event] {
            if (self)
                self->handleUnplannedCall(event);
        });
    };
    if (makeUnplannedCallDetector) {
        unplannedCallDetector_ = makeUnplannedCallDetector(isEnabled, isRecording, promoted, onEvent);
    } else {
        unplannedCallDetector_ = std::make_shared<UnplannedCallDetector>(
            std::make_shared<PulseProcessActivity>(), std::make_shared<SystemCaptureClock>(),
            UnplannedCallDetector::makeTicker(),
            UnplannedCallDetector::Hooks{isEnabled, isRecording, promoted, onEvent});
    }
    if (!unplannedCallDetector_)
        return;
    // The log is attached before the start, so the detector already has it when it begins to run.
    unplannedCallDetector_->setEventLog(eventLog_);
    unplannedCallDetector_->start();
}

void MenuBarModel::handleUnplannedCall(const UnplannedCallEvent& event) {
    std::visit(
        [this](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, UnplannedCallEvent::CallDetected>) {
                offerCall(payload.platform, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::BrowserCallDetected>) {
                offerCall(std::nullopt, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::MeetingJoined>) {
                // The id is recorded before the card is tried, so the join is remembered even when
                // no card can be shown.
                haloJoinedMeetingIds.insert(payload.meetingExternalId);
                openHaloJoinedMeetingCard(payload.platform, payload.meetingExternalId, payload.callId);
            } else if constexpr (std::is_same_v<Case, UnplannedCallEvent::BrowserMeetingJoined>) {
                haloJoinedMeetingIds.insert(payload.meetingExternalId);
                openHaloJoinedMeetingCard(std::nullopt, payload.meetingExternalId, payload.callId);
            } else {
                // Any alternative not named above ends here and must carry a callId. Both the
                // held-back offer and the surface are matched by that id, so a card for another
                // call stays up.
                if (haloDeferredCallOffer && haloDeferredCallOffer->callId == payload.callId)
                    haloDeferredCallOffer.reset();
                if (haloSurface_ && haloSurface_->unplannedCallId() == payload.callId)
                    setHaloSurface(std::nullopt);
            }
        },
        event.payload());
}

// Refused or busy: dropped. Behind a surface that does not yield: held back, the latest only.
void MenuBarModel::offerCall(std::optional<ConferencingPlatform> platform, const Uuid& callId) {
    if (haloCallAnsweredIds.contains(callId) || adhocRecordingRefusal())
        return;
    if (haloSurface_ && !haloSurface_->yieldsToUnplannedCall()) {
        haloDeferredCallOffer = HaloDeferredCallOffer{callId, platform};
        return;
    }
    // The offer about to be shown replaces a held-back one, even one for a different call, so that
    // an older call is not brought up after a newer one.
    haloDeferredCallOffer.reset();
    const Instant at = haloCallClock ? haloCallClock() : deps_.now();
    // Whether a calendar meeting is live is settled at the moment of the offer.
    // openHaloCallConsent copies this answer to the consent card and does not ask again.
    const bool duringMeeting = haloCallSnapshot_->isCalendarMeetingLive(at);
    showHaloSurface(HaloSurface(HaloCallOffer{callId, platform, duringMeeting}),
                    LogEvent::HaloSurfaceReason::callOffer);
}

// The promoted meeting's own call opens its consent card; any other call is an unplanned one.
void MenuBarModel::openHaloJoinedMeetingCard(std::optional<ConferencingPlatform> platform,
                                             const std::string& meetingExternalId, const Uuid& callId) {
    // A promoted meeting whose card was already answered also takes this way, so a further call in
    // it is treated as an unplanned one.
    if (promotedMeetingId_ != meetingExternalId || haloNudgeAnsweredIds.contains(meetingExternalId)) {
        offerCall(platform, callId);
        return;
    }
    // Unlike offerCall, nothing is held back here. The meeting id is not yet marked as answered,
    // so a later join event can still open the card.
    if (haloSurface_ && !haloSurface_->yieldsToUnplannedCall())
        return;
    if (adhocRecordingRefusal())
        return;
    const auto next = nextMeetingRow();
    auto card = next ? haloConsent(*next) : std::nullopt;
    // The next row need not be the meeting that was joined. Without this comparison the user could
    // be asked to consent to recording a different meeting.
    if (!card || card->meetingExternalId != meetingExternalId)
        return;
    card->joinedOn = platform;
    if (card->card)
        card->card->inCall = true;
    // Marked once the card is certain to be shown. A second join event for the same meeting then
    // goes to offerCall and does not open this card again.
    haloNudgeAnsweredIds.insert(meetingExternalId);
    showHaloSurface(HaloSurface(std::move(*card)), LogEvent::HaloSurfaceReason::joined);
}

// An empty optional means recording may start. A refusal without a sentence means a recording is
// starting or running, and callers then stay silent. The order of the checks picks the sentence:
// with the kill switch on and no ad-hoc client, the user reads about the kill switch.
std::optional<MenuBarModel::AdhocRecordingRefusal> MenuBarModel::adhocRecordingRefusal() const {
    if (startingMeetingId_ || recordingMeetingId_)
        return AdhocRecordingRefusal{};
    if (killSwitchDisabled_)
        return AdhocRecordingRefusal{callsKillSwitchSentence};
    if (clientTooOldLatched())
        return AdhocRecordingRefusal{std::string(ClientTooOldCopy::blockedSentence)};
    if (!adhocClient_)
        return AdhocRecordingRefusal{callsNotPairedSentence};
    return std::nullopt;
}

// Adds the visible effect to adhocRecordingRefusal: success clears the last error and a refusal
// with a sentence sets it. A silent refusal leaves the earlier error in place.
bool MenuBarModel::adhocRecordingMayStart() {
    const auto refusal = adhocRecordingRefusal();
    if (!refusal) {
        setLastError(std::nullopt);
        return true;
    }
    if (refusal->sentence)
        setLastError(refusal->sentence);
    return false;
}

HaloCallConsent MenuBarModel::haloCallConsentCard(const Uuid& callId,
                                                  std::optional<ConferencingPlatform> platform,
                                                  Instant detectedAt, bool fromOffer,
                                                  bool duringMeeting) const {
    return HaloCallConsent{callId,       platform,           detectedAt, std::nullopt,
                           std::nullopt, signedInIdentity(), fromOffer,  duringMeeting};
}

void MenuBarModel::openHaloCallConsent(Instant now) {
    const auto* offer = haloSurface_ ? haloSurface_->get<HaloCallOffer>() : nullptr;
    if (!offer)
        return;
    // The new card is fully built from the offer before setHaloSurface replaces the surface that
    // the offer pointer refers to.
    setHaloSurface(
        HaloSurface(haloCallConsentCard(offer->callId, offer->platform, now, true, offer->duringMeeting)));
}

// Answers true when recording is not refused, which here means moving on to a consent card;
// nothing is recorded yet. An offer already on the surface is turned into its card, keeping its
// call id and platform.
bool MenuBarModel::recordNowFromHalo(Instant now) {
    const auto refusal = adhocRecordingRefusal();
    if (refusal) {
        if (refusal->sentence)
            setLastError(refusal->sentence);
        return false;
    }
    setLastError(std::nullopt);
    if (haloSurface_ && haloSurface_->get<HaloCallOffer>()) {
        openHaloCallConsent(now);
        return true;
    }
    // No detected call stands behind this card, so a random id takes its place and the later steps
    // can still work by call id.
    setHaloSurface(HaloSurface(haloCallConsentCard(Uuid::random(), std::nullopt, now, false, false)));
    return true;
}

void MenuBarModel::dismissHaloCall() {
    const auto callId = haloSurface_ ? haloSurface_->unplannedCallId() : std::nullopt;
    if (!callId)
        return;
    // The id makes offerCall drop later events for this call, and the detector is told separately
    // that the call was declined.
    haloCallAnsweredIds.insert(*callId);
    if (unplannedCallDetector_)
        unplannedCallDetector_->declined(*callId);
    setHaloSurface(std::nullopt);
    syncHaloClassify();
}

// The ad-hoc meeting starts on the server's clock and is named by a lower-case capture token.
void MenuBarModel::recordFromHaloCallConsent() {
    const auto* shown = haloSurface_ ? haloSurface_->get<HaloCallConsent>() : nullptr;
    if (!shown)
        return;
    // A copy is needed because setHaloSurface below replaces the surface that `shown` points into.
    HaloCallConsent consent = *shown;
    const auto refusal = adhocRecordingRefusal();
    // A refusal with a sentence keeps the card open and shows the reason on it. A silent one falls
    // through: the card closes and adhocRecordingMayStart below stops the start.
    if (refusal && refusal->sentence) {
        consent.refusal = refusal->sentence;
        setHaloSurface(HaloSurface(consent));
        setLastError(refusal->sentence);
        return;
    }
    setHaloSurface(std::nullopt);
    if (!adhocRecordingMayStart()) {
        syncHaloClassify();
        return;
    }
    // Marked only when the start goes ahead, so a call whose recording was refused can be offered
    // again.
    haloCallAnsweredIds.insert(consent.callId);
    RuzoviredMeeting meeting;
    meeting.externalId = "adhoc-" + callsLowerCaseUuid();
    meeting.title = "Recording";
    meeting.startsAt = pollClockNow();
    // The platform is stored together with the new meeting's id. Without a platform the old entry
    // is cleared, so an earlier call's platform does not linger.
    if (consent.platform)
        haloCallPlatform = HaloCallPlatform{meeting.externalId, *consent.platform};
    else
        haloCallPlatform.reset();
    if (haloCallStartOverrideForTesting) {
        haloCallStartOverrideForTesting(meeting);
        return;
    }
    postToMain([meeting](MenuBarModel& model) { model.mintAdhocAndStart(meeting); });
}

}  // namespace ruzovired
