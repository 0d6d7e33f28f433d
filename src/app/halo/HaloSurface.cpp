/*
 * Decides who may take the panel's slot, from the case the surface holds. The member questions
 * look at the payload first where an id or a flag matters, then fall back on the kind, which is
 * the payload's index in the variant. The static gates answer for a slot that may also be empty.
 * Nothing here changes a surface, so the answers hold until another value is assigned.
 */
#include "halo/HaloSurface.h"

namespace ruzovired {
namespace {

using SurfaceAuthority = HaloSurface::PollAuthority;
using SurfaceKind = HaloSurface::Kind;
using SurfaceReason = LogEvent::HaloSurfaceReason;

// Onboarding past sign-in (permissions or done) gives the panel up like any recomputable card.
bool onboardingIsPastSignIn(const HaloOnboarding& onboarding) {
    const auto step = onboarding.step.kind();
    return step == HaloOnboarding::Step::Kind::permissions || step == HaloOnboarding::Step::Kind::done;
}

// The cards any recomputation may replace: the nudge, the stuck upload, the permission prompt, the
// update note.
bool isRecomputableCard(SurfaceKind kind) {
    return kind == SurfaceKind::nudge || kind == SurfaceKind::stuck || kind == SurfaceKind::permission ||
           kind == SurfaceKind::updated;
}

}  // namespace

// The id takes part in the comparison, so questions about two different meetings are unequal
// authorities though their case is the same.
SurfaceAuthority SurfaceAuthority::meetingQuestion(std::string meetingExternalId) {
    SurfaceAuthority authority(Case::meetingQuestion);
    authority.meetingExternalId_ = std::move(meetingExternalId);
    return authority;
}

SurfaceAuthority SurfaceAuthority::adhocCall(const Uuid& callId) {
    SurfaceAuthority authority(Case::adhocCall);
    authority.callId_ = callId;
    return authority;
}

// The payload checks come before the switch because they need ids and flags that the kind alone
// does not carry.
SurfaceAuthority HaloSurface::pollAuthority() const {
    using C = SurfaceAuthority::Case;
    // The gate's own consent gives up its meeting id here; a consent for a meeting keeps it.
    if (const auto* consent = get<HaloConsent>()) {
        return consent->answersConsentGate ? SurfaceAuthority::of(C::consentGate)
                                           : SurfaceAuthority::meetingQuestion(consent->meetingExternalId);
    }
    if (const auto* countdown = get<HaloCountdown>())
        return SurfaceAuthority::meetingQuestion(countdown->consent.meetingExternalId);
    if (const auto* checklist = get<HaloChecklist>())
        return SurfaceAuthority::meetingQuestion(checklist->nudge.meetingExternalId);
    // An offer and the consent for the same call give equal authorities, so moving from one to the
    // other does not change the answer.
    if (auto call = unplannedCallId())
        return SurfaceAuthority::adhocCall(*call);
    if (const auto* onboarding = get<HaloOnboarding>())
        return SurfaceAuthority::of(onboardingIsPastSignIn(*onboarding) ? C::recomputable : C::signingIn);
    switch (logKind()) {
        case SurfaceKind::recording:
        case SurfaceKind::autoStopped:
            return SurfaceAuthority::of(C::sessionRunning);
        case SurfaceKind::classify:
            return SurfaceAuthority::of(C::namingRecording);
        case SurfaceKind::signIn:
            return SurfaceAuthority::of(C::signingIn);
        // Nudge, stuck upload, permission prompt and update note end here, the same four as in
        // `isRecomputableCard`. A new payload type without its own branch would land here too and
        // be replaceable by any recomputation.
        default:
            return SurfaceAuthority::of(C::recomputable);
    }
}

// Narrower than the recomputable authority: a nudge and a permission prompt are recomputable, yet
// they do not give way to a call.
bool HaloSurface::yieldsToUnplannedCall() const {
    if (const auto* onboarding = get<HaloOnboarding>())
        return onboardingIsPastSignIn(*onboarding);
    return logKind() == SurfaceKind::stuck || logKind() == SurfaceKind::updated;
}

std::optional<Uuid> HaloSurface::unplannedCallId() const {
    if (const auto* offer = get<HaloCallOffer>())
        return offer->callId;
    if (const auto* consent = get<HaloCallConsent>())
        return consent->callId;
    return std::nullopt;
}

// Covers more cases than `pollAuthority`: a recording, a permission prompt or an auto-stop note
// names its meeting here, and so does a consent that answers the gate.
std::optional<std::string> HaloSurface::meetingExternalId() const {
    if (const auto* nudge = get<HaloNudge>())
        return nudge->meetingExternalId;
    if (const auto* consent = get<HaloConsent>())
        return consent->meetingExternalId;
    if (const auto* countdown = get<HaloCountdown>())
        return countdown->consent.meetingExternalId;
    if (const auto* recording = get<HaloRecording>())
        return recording->meetingExternalId;
    if (const auto* permission = get<HaloPermissionPrompt>())
        return permission->meetingExternalId;
    if (const auto* checklist = get<HaloChecklist>())
        return checklist->nudge.meetingExternalId;
    if (const auto* note = get<HaloAutoStopNote>())
        return note->stop.meetingExternalId;
    return std::nullopt;
}

// A countdown follows the consent it wraps, so a consent that starts counting down with its card
// unchanged stays in the same place.
bool HaloSurface::isCornerCard() const {
    if (const auto* consent = get<HaloConsent>())
        return consent->card.has_value();
    if (const auto* countdown = get<HaloCountdown>())
        return countdown->consent.card.has_value();
    if (const auto* consent = get<HaloCallConsent>())
        return consent->fromOffer;
    return logKind() == SurfaceKind::nudge || logKind() == SurfaceKind::callOffer;
}

// The switch has no default, so a compiler that checks enum switches can point out a new kind; the
// last return serves values outside the enumerators.
SurfaceReason HaloSurface::defaultReason(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::nudge:
        case SurfaceKind::stuck:
        case SurfaceKind::permission:
        case SurfaceKind::updated:
            return SurfaceReason::poll;
        case SurfaceKind::consent:
        case SurfaceKind::countdown:
        case SurfaceKind::checklist:
            return SurfaceReason::card;
        case SurfaceKind::recording:
        case SurfaceKind::classify:
        case SurfaceKind::autoStopped:
            return SurfaceReason::recording;
        case SurfaceKind::callOffer:
        case SurfaceKind::callConsent:
            return SurfaceReason::callOffer;
        case SurfaceKind::signIn:
        case SurfaceKind::onboarding:
            return SurfaceReason::other;
    }
    return SurfaceReason::other;
}

// An empty slot is free, and the gate may replace its own earlier consent but not one asked for a
// meeting. A countdown, a checklist, a call card, a recording or a sign-in in progress keeps the
// slot.
bool HaloSurface::consentGateMayReplace(const std::optional<HaloSurface>& shown) {
    if (!shown)
        return true;
    if (const auto* consent = shown->get<HaloConsent>())
        return consent->answersConsentGate;
    if (const auto* onboarding = shown->get<HaloOnboarding>())
        return onboardingIsPastSignIn(*onboarding);
    return isRecomputableCard(shown->logKind());
}

bool HaloSurface::refusalMayTakeSlot(const std::optional<HaloSurface>& shown) {
    // Must come first: for a consent that answers the gate, `consentGateMayReplace` says true,
    // while a refusal note has to leave it in place.
    if (shown && shown->get<HaloConsent>())
        return false;
    return consentGateMayReplace(shown);
}

}  // namespace ruzovired
