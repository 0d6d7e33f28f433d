/*
 * Shows the stop note and keeps its countdown current. setValue() stores a value and draws it at
 * once through tick(false), then syncTicker() decides whether the one-second chain should run. In
 * that chain armTick() schedules a single callback, which calls tick(true) and arms the next.
 * tick() is the one place that derives the seconds from the deadline, so a late callback corrects
 * itself instead of adding up drift. Showing the note redraws and restarts the chain, and hiding
 * it ends both the chain and the glide.
 */
#include "halo/cards/notes/HaloAutoStopNoteView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "halo/cards/HaloEdgeBar.h"
#include "halo/cards/notes/HaloAutoStopCountdown.h"
#include "halo/cards/notes/HaloUndoButton.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloAutoStopNoteView::HaloAutoStopNoteView(Clock clock, std::shared_ptr<HaloDelayScheduler> ticks,
                                           QWidget* parent)
    : HaloCard(parent),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
    namespace P = LibraryPalette;
    auto row = std::make_unique<QWidget>();
    row->setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(14, 0, 5, 0);
    layout->setSpacing(10);
    auto* dot = new HaloDot(P::contentFaint(), row.get());
    dot->setFixedSize(HaloDot::kDiameter, HaloDot::kDiameter);
    auto* group = new QWidget(row.get());
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(4);
    auto* stopped = new HaloElidedLabel(HaloChrome::title(), P::content(), Qt::ElideRight, group);
    stopped->setText(QStringLiteral("Recording stopped"));
    reason_ = new HaloElidedLabel(HaloChrome::meta(), P::contentMuted(), Qt::ElideRight, group);
    groupLayout->addWidget(stopped, 0, Qt::AlignVCenter);
    groupLayout->addWidget(reason_, 0, Qt::AlignVCenter);
    undo_ = new HaloUndoButton(row.get());
    connect(undo_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the hook is checked first. It is read from
        // value_ at the click, so a later setValue() needs no new connection.
        if (hookInstalledOrLogged(value_.onUndo, "the auto-stop note's undo")) {
            value_.onUndo();
        }
    });
    for (QWidget* item : {static_cast<QWidget*>(dot), group, static_cast<QWidget*>(undo_)}) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    bar_ = new HaloEdgeBar(P::contentFaint(), std::nullopt, HaloPlatter::kCardRadius, 0, row.get());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The note always takes its layout's hint as its size, so it follows a longer reason or a
    // shorter count.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(new HaloPlatter(std::move(row), HaloPlatter::kCardRadius));

    ticks_ = ticks ? std::move(ticks) : std::make_shared<DispatchHaloDelayScheduler>();
    // A glide lasts exactly as long as the gap between ticks, and linearly, so one second's
    // movement runs into the next without a pause.
    glide_.setDuration(kTickMs);
    glide_.setEasingCurve(QEasingCurve::Linear);
    connect(&glide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& fraction) { bar_->setFraction(fraction.toDouble()); });
}

HaloAutoStopNoteView::~HaloAutoStopNoteView() = default;

void HaloAutoStopNoteView::setValue(Value value) {
    value_ = std::move(value);
    reason_->setText(QStringLiteral("\u00B7 ") + QString::fromStdString(value_.reason));
    undo_->setForcedHover(value_.forceUndoHover);
    setAccessibleName(QString::fromStdString(HaloAutoStopCountdown::spokenLabel(value_.reason)));
    // The glide has to stop before tick(false). While it runs, tick() treats the bar as settled
    // and would return early if the seconds are unchanged, leaving the old glide to finish.
    glide_.stop();
    tick(false);
    syncTicker();
}

void HaloAutoStopNoteView::present(const HaloCardInput& input) {
    Value value;
    value.reason = input.autoStopReason;
    // Without a stop note in the surface the deadline stays at the clock's epoch, so the wall
    // clock gives 0 seconds left.
    if (const auto* note = input.surface ? input.surface->get<HaloAutoStopNote>() : nullptr) {
        value.deadline = note->deadline;
    }
    value.onUndo = input.answers.onUndo;
    setValue(std::move(value));
}

void HaloAutoStopNoteView::tick(bool glide) {
    const long long seconds =
        HaloAutoStopCountdown::secondsLeft(value_.deadline, value_.now.value_or(clock_()));
    const double fraction = HaloAutoStopCountdown::barFraction(seconds);
    // A bar on its way to the target counts as settled, as does one already there. A bar stopped
    // halfway does not, so it is set again even when the seconds are the same.
    const bool settled = glide_.state() == QAbstractAnimation::Running || bar_->fraction() == fraction;
    // secondsLeft_ starts at -1, which secondsLeft() never returns, so the first call always gets
    // through.
    if (seconds == secondsLeft_ && settled) {
        return;
    }
    secondsLeft_ = seconds;
    undo_->setSecondsLeft(seconds);
    const bool glides = glide && !value_.now && isVisible() && !AppearanceService::isSnapshotRendering(this);
    glide_.stop();
    if (glides) {
        // Starting from the bar's present width avoids a jump. When 8 turns to 7, the bar glides
        // from 0.8 to 0.7; from 12 to 11 both ends are 1 and it stands still.
        glide_.setStartValue(bar_->fraction());
        glide_.setEndValue(fraction);
        glide_.start();
    } else {
        bar_->setFraction(fraction);
    }
    updateGeometry();
}

void HaloAutoStopNoteView::syncTicker() {
    const bool live = !value_.now && isVisible() && !AppearanceService::isSnapshotRendering(this);
    // Acts only on a change of state: a chain already running keeps its pending callback, so a new
    // value does not start a second one.
    if (live && !ticking_) {
        armTick();
    } else if (!live && ticking_) {
        ticking_ = false;
        ticks_->cancel();
        glide_.stop();
    }
}

void HaloAutoStopNoteView::armTick() {
    ticking_ = true;
    // The scheduler is shared and may outlive the note, so the callback holds a guarded pointer.
    // It also checks ticking_, so a callback arriving after a stop neither draws nor arms another.
    QPointer<HaloAutoStopNoteView> self(this);
    ticks_->schedule(kTickMs / 1000.0, [self] {
        if (self && self->ticking_) {
            self->tick(true);
            self->armTick();
        }
    });
}

void HaloAutoStopNoteView::showEvent(QShowEvent* event) {
    HaloCard::showEvent(event);
    // Time went on while the note was hidden, so the bar jumps to the present second before any
    // gliding starts.
    glide_.stop();
    tick(false);
    syncTicker();
}

void HaloAutoStopNoteView::hideEvent(QHideEvent* event) {
    // Ends the chain directly and not through syncTicker(), because isVisible() can still be true
    // when the window system hides the window, for instance on minimising.
    ticking_ = false;
    ticks_->cancel();
    glide_.stop();
    HaloCard::hideEvent(event);
}

}  // namespace ruzovired
