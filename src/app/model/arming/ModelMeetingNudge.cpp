/*
 * Answers the meeting nudge's questions and carries out its requests by forwarding to the central
 * model. Plain state comes from the model's own accessors, while the health runtime, the polled
 * meetings, the next row and the clock are reached through ModelInternals. Consent and recording
 * requests go to the consent gate in the flow map, and the adapter itself caches nothing, so each
 * call asks the model afresh.
 */
#include "model/arming/ModelMeetingNudge.h"

#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/ConsentGate.h"

namespace ruzovired {

bool ModelMeetingNudge::healthArmed() const {
    const auto& runtime = ModelInternals::of(model_).deps_.healthRuntime;
    // Without a health runtime the answer is false, the same as for a runtime in another state
    // than Armed.
    return runtime && runtime->health()->state().is<RecordingHealthState::Armed>();
}

const RuzoviredMeeting* ModelMeetingNudge::polledMeeting(const std::string& meetingExternalId) const {
    return ModelInternals::of(model_).polledMeeting(meetingExternalId);
}

double ModelMeetingNudge::pollClockSkew() const {
    return model_.pollClockSkew();
}

std::optional<RuzoviredIdentity> ModelMeetingNudge::signedInIdentity() const {
    return model_.signedInIdentity();
}

std::int64_t ModelMeetingNudge::checklistOpenCount(const HaloNudge& nudge) const {
    return model_.flowMap().checklistItems().openCount(nudge);
}

const std::optional<HaloSurface>& ModelMeetingNudge::haloSurface() const {
    return ModelInternals::haloSurface(model_);
}

void ModelMeetingNudge::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

const std::optional<RuzoviredMeeting>& ModelMeetingNudge::pendingConsent() const {
    return model_.pendingConsent();
}

void ModelMeetingNudge::reopenConsentGate() {
    // The escaped id is cleared before the card is shown, so the gate no longer counts as escaped
    // by the time its surface appears. A consent must be pending here, because the card is built
    // from the dereferenced optional.
    model_.flowMap().consentGate().setEscapedId(std::nullopt);
    model_.showHaloSurface(HaloSurface(model_.flowMap().consentGate().gateCard(*model_.pendingConsent())),
                           LogEvent::HaloSurfaceReason::gate);
}

std::optional<HaloConsent> ModelMeetingNudge::nextMeetingConsent() const {
    const auto next = ModelInternals::of(model_).nextMeetingRow();
    // No next row means no card; otherwise the consent gate decides whether that row gets an
    // offer, and its answer is passed on as it is.
    return next ? model_.flowMap().consentGate().offerCard(*next) : std::nullopt;
}

void ModelMeetingNudge::recordNextMeeting() {
    model_.flowMap().consentGate().recordNextMeeting(ModelInternals::of(model_).deps_.now(), std::nullopt);
}

void ModelMeetingNudge::stopPreRoll() {
    model_.flowMap().consentGate().stopPreRoll();
}

void ModelMeetingNudge::openURL(const std::string& url) {
    model_.openURL(url);
}

}  // namespace ruzovired
