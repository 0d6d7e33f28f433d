#include "halo/cards/notes/HaloUpdatedHairline.h"

#include "appearance/AppearanceService.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloUpdatedHairline::HaloUpdatedHairline(QWidget* parent)
    : HaloEdgeBar(LibraryPalette::contentFaint(), LibraryPalette::hairline(), HaloPlatter::kCardRadius, 1,
                  parent) {
    frames_.setInterval(kFrameMs);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, [this] { refresh(); });
    setFraction(1);
}

void HaloUpdatedHairline::setRemaining(std::function<double()> remaining) {
    remaining_ = std::move(remaining);
    refresh();
}

void HaloUpdatedHairline::refresh() {
    setFraction(remaining_ ? remaining_() : 1);
}

void HaloUpdatedHairline::showEvent(QShowEvent* event) {
    HaloEdgeBar::showEvent(event);
    refresh();
    if (!AppearanceService::isSnapshotRendering(this)) {
        frames_.start();
    }
}

void HaloUpdatedHairline::hideEvent(QHideEvent* event) {
    frames_.stop();
    HaloEdgeBar::hideEvent(event);
}

}  // namespace ruzovired
