/*
 * Redraws the bar from the `remaining` callback for as long as it is shown. Showing it reads the
 * callback and starts a chain of one-shot frames, each reading again and arming the next; hiding
 * it breaks the chain.
 */
#include "halo/cards/notes/HaloUpdatedHairline.h"

#include <QtCore/QPointer>

#include "appearance/AppearanceService.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloUpdatedHairline::HaloUpdatedHairline(QWidget* parent, std::shared_ptr<HaloDelayScheduler> frames)
    : HaloEdgeBar(LibraryPalette::contentFaint(), LibraryPalette::hairline(), HaloPlatter::kCardRadius, 1,
                  parent),
      frames_(frames ? std::move(frames) : std::make_shared<DispatchHaloDelayScheduler>()) {
    setFraction(1);
}

void HaloUpdatedHairline::setRemaining(std::function<double()> remaining) {
    remaining_ = std::move(remaining);
    refresh();
}

void HaloUpdatedHairline::refresh() {
    setFraction(remaining_ ? remaining_() : 1);
}

void HaloUpdatedHairline::armFrame() {
    ticking_ = true;
    // The scheduler may outlive the bar, and a frame may arrive after hiding, so both the pointer
    // and ticking_ are checked.
    QPointer<HaloUpdatedHairline> self(this);
    frames_->schedule(kFrameSeconds, [self] {
        if (self && self->ticking_) {
            self->refresh();
            self->armFrame();
        }
    });
}

void HaloUpdatedHairline::showEvent(QShowEvent* event) {
    HaloEdgeBar::showEvent(event);
    refresh();
    // A repeated show event must not start a second chain beside the running one.
    if (!ticking_ && !AppearanceService::isSnapshotRendering(this)) {
        armFrame();
    }
}

void HaloUpdatedHairline::hideEvent(QHideEvent* event) {
    ticking_ = false;
    frames_->cancel();
    HaloEdgeBar::hideEvent(event);
}

}  // namespace ruzovired
