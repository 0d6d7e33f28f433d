/*
 * Copies the facts the label is decided from out of the model, and passes five of its change
 * signals on as a single `changed`. That signal carries no data, so a listener has to call
 * `labelFacts` again to learn what is new.
 */
#include "menubar/MenuBarModelLabelSource.h"

#include "model/MenuBarModel.h"

namespace ruzovired {

MenuBarModelLabelSource::MenuBarModelLabelSource(MenuBarModel& model) : model_(&model) {
    for (const auto signal :
         {&MenuBarModel::stateChanged, &MenuBarModel::meetingsChanged, &MenuBarModel::haloSurfaceChanged,
          &MenuBarModel::pendingAutoStopDeadlineChanged, &MenuBarModel::isPairedChanged})
        connect(&model, signal, this, &MenuBarModelLabelSource::changed);
}

StatusItemLabel::Facts MenuBarModelLabelSource::labelFacts(StatusItemLabel::Instant plainNow) const {
    StatusItemLabel::Facts facts;
    facts.plainNow = plainNow;
    facts.meetingNow = plainNow;
    // The plain time is already filled in, so a vanished model still gives usable clocks.
    if (!model_)
        return facts;
    const MenuBarModel& model = *model_;
    facts.state = model.state();
    facts.signedIn = model.isPaired();
    // The skew is a fractional number of seconds: 2.5 puts the meeting clock two and a half
    // seconds ahead of the plain one.
    facts.meetingNow = plainNow + std::chrono::duration_cast<StatusItemLabel::Instant::duration>(
                                      std::chrono::duration<double>(model.pollClockSkew()));
    if (const auto* rows = std::get_if<std::vector<UpcomingMeetingRow>>(&model.meetings().value))
        facts.rows = *rows;
    const auto surface = model.haloSurface();
    facts.callOffered = surface && surface->isCornerCard() && surface->unplannedCallId().has_value();
    facts.autoStopDeadline = model.pendingAutoStopDeadline();
    facts.recordingMeetingId = model.recordingMeetingId();
    facts.sessionRunning = model.recordingSession() && model.recordingSession()->isRunning();
    return facts;
}

}  // namespace ruzovired
