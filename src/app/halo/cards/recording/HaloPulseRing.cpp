/*
 * Keeps the pulse in step with a clock instead of counting timer ticks, so a late wake skips ahead
 * and the pulse does not slow down. sync() turns the conditions in mayPulse() into visibility:
 * showing the ring starts the clock, hiding it stops the clock, and isAnimating() is just whether
 * that clock is valid. While it runs, tick() works out the step from the clock, shows it if it
 * looks different from the one on screen, and sets the single-shot timer for the next step that
 * will.
 */
#include "halo/cards/recording/HaloPulseRing.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QEvent>
#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"
#include "support/MainLoopStepGrid.h"

namespace ruzovired {

// 2200 / 44 is 50 with no remainder. If a change to the period, the frame count or the grid breaks
// this match, the build stops here.
static_assert(HaloPulseRing::kPeriodMs / HaloPulseRing::kFramesPerPeriod == kMainLoopStepGrid.count() &&
                  HaloPulseRing::kPeriodMs % HaloPulseRing::kFramesPerPeriod == 0,
              "the pulse steps on the main loop's grid");

HaloPulseRing::HaloPulseRing(QWidget* marker, double baseDiameter, double ringScale)
    : QWidget(marker->parentWidget()), marker_(marker), baseDiameter_(baseDiameter), ringScale_(ringScale) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up so the largest disc still fits: a disc of 7 at scale 2.5 needs 17.5 and gets a
    // square of 18.
    const int side = static_cast<int>(std::ceil(baseDiameter * ringScale));
    setFixedSize(side, side);
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setSingleShot(true);
    connect(&frames_, &QTimer::timeout, this, [this] { tick(); });
    marker->installEventFilter(this);
    connect(&AppearanceService::instance(), &AppearanceService::reduceMotionChanged, this,
            [this] { sync(); });
    follow();
    hide();
}

void HaloPulseRing::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    sync();
}

bool HaloPulseRing::mayPulse() const {
    // The ring is the marker's sibling and can outlive it; marker_ is then null and the pulse
    // stays off.
    return active_ && marker_ && marker_->isVisible() && !AppearanceService::isSnapshotRendering(marker_) &&
           !AppearanceService::instance().reduceMotion();
}

void HaloPulseRing::sync() {
    const bool wanted = mayPulse();
    if (wanted != isVisible()) {
        setVisible(wanted);
    }
    if (!wanted) {
        stopPulse();
    }
}

void HaloPulseRing::stopPulse() {
    frames_.stop();
    pulseClock_.invalidate();
    frame_ = 0;
    // Out of sight the frames only hold memory; the next pulse may not look the same.
    blits_.invalidate();
}

void HaloPulseRing::showFrame(int frame) {
    frame_ = frame % kFramesPerPeriod;
    if (!blits_.show(frame_)) {
        update();
    }
}

qint64 HaloPulseRing::elapsedOnGrid() const {
    return pulseClock_.isValid() ? pulseClock_.elapsed() + gridPhaseMs_ : 0;
}

qint64 HaloPulseRing::clockStep() const {
    // Rounds to the nearest step: with 50 ms steps, 25 to 74 ms all count as step 1, and 75 ms is
    // step 2.
    return (elapsedOnGrid() * kFramesPerPeriod + kPeriodMs / 2) / kPeriodMs;
}

void HaloPulseRing::tick() {
    const qint64 step = clockStep();
    const int frame = static_cast<int>(step % kFramesPerPeriod);
    if (frame != frame_ && !blits_.same(frame, frame_)) {
        showFrame(frame);
    }
    scheduleNext(step);
}

void HaloPulseRing::scheduleNext(qint64 shownStep) {
    qint64 next = shownStep + 1;
    // Compares with the frame on screen, not with the step before. The bound ends the search after
    // one full period, so a pulse whose frames all look alike still wakes once a period.
    while (next - shownStep < kFramesPerPeriod &&
           blits_.same(static_cast<int>(next % kFramesPerPeriod), frame_)) {
        ++next;
    }
    // A millisecond late rather than early: the clock is read in whole milliseconds, and work due on
    // the grid point should find it passed.
    const qint64 due = next * kPeriodMs / kFramesPerPeriod - elapsedOnGrid() + 1;
    // A step that is already past gives zero or less; the floor of 1 ms makes the timer fire
    // almost at once.
    frames_.start(static_cast<int>(std::max<qint64>(due, 1)));
}

double HaloPulseRing::progress(int frame) const {
    return easing_.valueForProgress(static_cast<double>(frame) / kFramesPerPeriod);
}

void HaloPulseRing::follow() {
    if (!marker_) {
        return;
    }
    // Both widgets share a parent, so the marker's geometry is already in the ring's coordinates.
    const QPointF centre = QRectF(marker_->geometry()).center();
    move(qRound(centre.x() - width() / 2.0), qRound(centre.y() - height() / 2.0));
    stackUnder(marker_);
}

bool HaloPulseRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == marker_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                follow();
                break;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                sync();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HaloPulseRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
    // Each appearance starts the pulse from its beginning, at the last point of the grid.
    pulseClock_.start();
    // How far past a grid point the pulse starts. A start at 1020 ms on a 50 ms grid gives 20, so
    // the first step is due after 50 - 20 + 1 = 31 ms.
    gridPhaseMs_ = pulseClock_.msecsSinceReference() % kMainLoopStepGrid.count();
    frame_ = 0;
    scheduleNext(0);
}

void HaloPulseRing::hideEvent(QHideEvent* event) {
    stopPulse();
    QWidget::hideEvent(event);
}

void HaloPulseRing::paintEvent(QPaintEvent*) {
    if (!isAnimating()) {
        return;
    }
    const double progress = this->progress(frame_);
    const double diameter = baseDiameter_ * (1 + (ringScale_ - 1) * progress);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Multiplies with the brush's own opacity: halfway through the eased progress at scale 2.5 the
    // disc is 1.75 times its base size, drawn at 0.5 * 0.4 = 0.2.
    painter.setOpacity(1 - progress);
    painter.setBrush(LibraryPalette::statusOk().withOpacity(kFillOpacity).resolved(this));
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

}  // namespace ruzovired
