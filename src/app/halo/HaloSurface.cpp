#include "halo/HaloSurface.h"

namespace ruzovired {
namespace {

using Authority = HaloSurface::PollAuthority;
using Kind = HaloSurface::Kind;
using Reason = LogEvent::HaloSurfaceReason;

// Onboarding past sign-in (permissions or done) gives the panel up like any recomputable card.
bool onboardingIsPastSignIn(const HaloOnboarding& onboarding) {
    const auto step = onboarding.step.kind();
    return step == HaloOnboarding::Step::Kind::permissions || step == HaloOnboarding::Step::Kind::done;
}

// The cards any recomputation may replace: the nudge, the stuck upload, the permission prompt, the
// update note.
bool isRecomputableCard(Kind kind) {
    return kind == Kind::nudge || kind == Kind::stuck || kind == Kind::permission || kind == Kind::updated;
}

}  // namespace

Authority Authority::meetingQuestion(std::string meetingExternalId) {
    Authority authority(Case::meetingQuestion);
    authority.meetingExternalId_ = std::move(meetingExternalId);
    return authority;
}

Authority Authority::adhocCall(const Uuid& callId) {
    Authority authority(Case::adhocCall);
    authority.callId_ = callId;
    return authority;
}

Authority HaloSurface::pollAuthority() const {
    using C = Authority::Case;
    if (const auto* consent = get<HaloConsent>()) {
        return consent->answersConsentGate ? Authority::of(C::consentGate)
                                           : Authority::meetingQuestion(consent->meetingExternalId);
    }
    if (const auto* countdown = get<HaloCountdown>())
        return Authority::meetingQuestion(countdown->consent.meetingExternalId);
    if (const auto* checklist = get<HaloChecklist>())
        return Authority::meetingQuestion(checklist->nudge.meetingExternalId);
    if (auto call = unplannedCallId())
        return Authority::adhocCall(*call);
    if (const auto* onboarding = get<HaloOnboarding>())
        return Authority::of(onboardingIsPastSignIn(*onboarding) ? C::recomputable : C::signingIn);
    switch (logKind()) {
        case Kind::recording:
        case Kind::autoStopped:
            return Authority::of(C::sessionRunning);
        case Kind::classify:
            return Authority::of(C::namingRecording);
        case Kind::signIn:
            return Authority::of(C::signingIn);
        default:
            return Authority::of(C::recomputable);
    }
}

bool HaloSurface::yieldsToUnplannedCall() const {
    if (const auto* onboarding = get<HaloOnboarding>())
        return onboardingIsPastSignIn(*onboarding);
    return logKind() == Kind::stuck || logKind() == Kind::updated;
}

std::optional<Uuid> HaloSurface::unplannedCallId() const {
    if (const auto* offer = get<HaloCallOffer>())
        return offer->callId;
    if (const auto* consent = get<HaloCallConsent>())
        return consent->callId;
    return std::nullopt;
}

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

bool HaloSurface::isCornerCard() const {
    if (const auto* consent = get<HaloConsent>())
        return consent->card.has_value();
    if (const auto* countdown = get<HaloCountdown>())
        return countdown->consent.card.has_value();
    if (const auto* consent = get<HaloCallConsent>())
        return consent->fromOffer;
    return logKind() == Kind::nudge || logKind() == Kind::callOffer;
}

Reason HaloSurface::defaultReason(Kind kind) {
    switch (kind) {
        case Kind::nudge:
        case Kind::stuck:
        case Kind::permission:
        case Kind::updated:
            return Reason::poll;
        case Kind::consent:
        case Kind::countdown:
        case Kind::checklist:
            return Reason::card;
        case Kind::recording:
        case Kind::classify:
        case Kind::autoStopped:
            return Reason::recording;
        case Kind::callOffer:
        case Kind::callConsent:
            return Reason::callOffer;
        case Kind::signIn:
        case Kind::onboarding:
            return Reason::other;
    }
    return Reason::other;
}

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
    if (shown && shown->get<HaloConsent>())
        return false;
    return consentGateMayReplace(shown);
}

}  // namespace ruzovired
