/*
 * Lays out the recording pill as one row on a platter and keeps it in step with its sources.
 * `present` stores the recording and answers and follows the live values and window state; their
 * signals lead to `refreshFromSources`, which rebuilds a `HaloPill` and hands it to `takeValue`
 * when it differs. `apply` then pushes that value into the child widgets and lays out again when
 * the row's shape changed. Hover opacity runs apart from this, through an animation that touches
 * opacities alone.
 */
#include "halo/cards/recording/HaloPillView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "halo/HaloWindowState.h"
#include "halo/cards/HaloCardDrag.h"
#include "halo/cards/recording/HaloIconButton.h"
#include "halo/cards/recording/HaloOrvikMarker.h"
#include "halo/cards/recording/HaloStatusDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloButton.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/live/HaloLiveValues.h"
#include "halo/live/HaloObservedLevelBars.h"
#include "health/ElapsedFormatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

// The 1 × 14 rule before the status line, drawn at the group's opacity.
class HaloPillSeparator final : public QWidget {
  public:
    explicit HaloPillSeparator(QWidget* parent) : QWidget(parent) {
        setFixedSize(1, 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setOpacity(double opacity) {
        if (opacity != opacity_) {
            opacity_ = opacity;
            update();
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.fillRect(rect(), LibraryPalette::contentFaint().resolved(this));
    }

  private:
    double opacity_ = 1;
};

}  // namespace

HaloPillView::HaloPillView(QWidget* parent) : HaloCard(parent) {
    auto row = std::make_unique<QWidget>();
    row_ = row.get();
    row_->setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(12, 0, 6, 0);
    layout->setSpacing(10);

    dot_ = new HaloStatusDot(row_);
    orvik_ = new HaloOrvikMarker(row_);
    clock_ = new HaloElidedLabel(HaloChrome::clock(), LibraryPalette::content(), Qt::ElideRight, row_);
    clock_->setMinimumWidth(kClockMinWidth);
    bars_ = new HaloObservedLevelBars(row_);
    separator_ = new HaloPillSeparator(row_);
    statusLine_ =
        new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted(), Qt::ElideRight, row_);
    statusLine_->setMaximumWidth(kStatusLineMaxWidth);
    pause_ = new HaloIconButton(HaloIconButton::Symbol::pause, QStringLiteral("Pause"), row_);
    // Looks up `answers_` at click time, so replacing the answers needs no rewiring of the
    // buttons.
    pause_->setAction([this] { HaloAnswers::call(answers_.onPause); });
    stop_ = new HaloButton(
        QStringLiteral("Stop"), HaloButton::Kind::quiet, [this] { HaloAnswers::call(answers_.onStop); },
        row_);
    // Left to right as shown. The dot and the mark both sit in the row, but `apply` shows one of
    // them, and a hidden widget takes no room.
    for (QWidget* item :
         {static_cast<QWidget*>(dot_), static_cast<QWidget*>(orvik_), static_cast<QWidget*>(clock_),
          static_cast<QWidget*>(bars_), separator_, static_cast<QWidget*>(statusLine_),
          static_cast<QWidget*>(pause_), static_cast<QWidget*>(stop_)}) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }

    // The platter takes over the row and the outer layout then gives the platter this view as
    // parent; `row_` and `platter_` are plain pointers into that tree.
    auto platter = std::make_unique<HaloPlatter>(std::move(row), HaloPlatter::kPillRadius);
    platter_ = platter.get();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Holds the view to its layout's size hint, so the pill grows and shrinks as parts appear and
    // go.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(platter.release());

    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Each animation step changes just the opacities; sizes and texts are left alone.
        hoverOpacity_ = value.toDouble();
        applyOpacities();
    });
    moveByDragging(*this, answers_);
    // Needs every child above to exist, and gives them the look of an empty pill.
    apply();
}

HaloPillView::~HaloPillView() = default;

qreal HaloPillView::cornerRadius() const {
    return HaloPlatter::kPillRadius;
}

void HaloPillView::setValue(const HaloPill& pill, const HaloAnswers& answers) {
    answers_ = answers;
    takeValue(pill);
}

void HaloPillView::present(const HaloCardInput& input) {
    // Without a recording in the surface the last one stays, while answers and sources are still
    // updated.
    if (const auto* recording = input.surface ? input.surface->get<HaloRecording>() : nullptr) {
        recording_ = *recording;
    }
    // Set outside the pill comparison, so new callbacks take effect even when nothing visible
    // changed.
    answers_ = input.answers;
    pauseEnabled_ = input.pauseEnabled;
    follow(input.live, input.windowState);
    refreshFromSources();
}

void HaloPillView::follow(HaloLiveValues* live, HaloWindowState* windowState) {
    // Presenting the same source again must not connect twice, or each change would refresh more
    // than once. A null source just drops the old connections.
    if (live != live_) {
        for (auto* connection : {&liveElapsed_, &liveReadings_, &livePaused_}) {
            QObject::disconnect(*connection);
        }
        live_ = live;
        if (live) {
            liveElapsed_ =
                connect(live, &HaloLiveValues::elapsedSecondsChanged, this, [this] { refreshFromSources(); });
            liveReadings_ =
                connect(live, &HaloLiveValues::readingsChanged, this, [this] { refreshFromSources(); });
            livePaused_ =
                connect(live, &HaloLiveValues::isPausedChanged, this, [this] { refreshFromSources(); });
        }
    }
    if (windowState != windowState_) {
        QObject::disconnect(hovered_);
        QObject::disconnect(hoverContent_);
        windowState_ = windowState;
        if (windowState) {
            hovered_ = connect(windowState, &HaloWindowState::isHoveredChanged, this,
                               [this] { refreshFromSources(); });
            hoverContent_ = connect(windowState, &HaloWindowState::isHoverContentVisibleChanged, this,
                                    [this](bool visible, double seconds) {
                                        // Recorded before the fade starts, so that a refresh
                                        // during it, such as a clock tick, finds the flag
                                        // unchanged in `takeValue` and does not cut the fade
                                        // short.
                                        pill_.isHoverContentVisible = visible;
                                        fadeHoverContent(visible, seconds);
                                    });
        }
    }
}

// Builds the value from the payload, the live values and the hover flags the controller publishes.
void HaloPillView::refreshFromSources() {
    // Starts from defaults, so without live values there is no clock and no readings, and without
    // a window state the pill is not hovered.
    HaloPill pill;
    pill.title = recording_.title;
    pill.marker = HaloViewValues::pillMarker(recording_.meetingExternalId);
    pill.platform = recording_.platform;
    pill.silentChannel = recording_.silentChannel;
    pill.degradedReason = recording_.degradedReason;
    pill.isPauseEnabled = pauseEnabled_;
    if (live_) {
        pill.elapsedSeconds = live_->elapsedSeconds();
        pill.readings = live_->readings();
        // Compared by address, so moving levels alone do not make the pill differ; the bars
        // observe them directly.
        pill.levels = &live_->levels();
        pill.isPaused = live_->isPaused();
    }
    if (windowState_) {
        pill.isHovered = windowState_->isHovered();
        pill.isHoverContentVisible = windowState_->isHoverContentVisible();
    }
    if (pill != pill_) {
        takeValue(pill);
    }
}

void HaloPillView::takeValue(const HaloPill& pill) {
    // A flag that changes by this route comes with no duration, so the opacity jumps to its end: 1
    // when visible, 0 when not.
    if (pill.isHoverContentVisible != pill_.isHoverContentVisible) {
        fade_.stop();
        hoverOpacity_ = pill.isHoverContentVisible ? 1 : 0;
    }
    pill_ = pill;
    apply();
}

void HaloPillView::fadeHoverContent(bool visible, double seconds) {
    const double target = visible ? 1 : 0;
    fade_.stop();
    // No time to fade, a snapshot being rendered or a pill out of sight: go straight to the
    // target.
    if (seconds <= 0 || AppearanceService::isSnapshotRendering(this) || !isVisible()) {
        hoverOpacity_ = target;
        applyOpacities();
        return;
    }
    // Starts from the current opacity, so a fade turned round at 0.4 goes on from 0.4 without a
    // jump.
    fade_.setStartValue(hoverOpacity_);
    fade_.setEndValue(target);
    // Seconds to whole milliseconds: 0.25 becomes 250.
    fade_.setDuration(static_cast<int>(seconds * 1000));
    fade_.start();
}

void HaloPillView::apply() {
    namespace P = LibraryPalette;
    const bool warning = pill_.isWarning();
    const bool isDot = pill_.marker == HaloPill::Marker::dot;
    // The tint first: the bars and the pulse show frames of what lies under them.
    platter_->setTint(warning ? std::optional<AdaptiveColor>(P::statusWarn()) : std::nullopt);
    dot_->setVisible(isDot);
    orvik_->setVisible(!isDot);
    dot_->setLook(pill_.dotLook());
    orvik_->setHealth(pill_.markerHealth());
    clock_->setVisible(pill_.elapsedSeconds.has_value());
    if (pill_.elapsedSeconds) {
        clock_->setText(QString::fromStdString(ElapsedFormatter::string(*pill_.elapsedSeconds)));
    }
    bars_->observe(pill_.levels);
    // Plain readings feed the bars only when there are no levels to observe.
    if (!pill_.levels) {
        bars_->setReadings(pill_.readings);
    }
    separator_->setVisible(pill_.showsGroup());
    statusLine_->setVisible(pill_.showsGroup());
    statusLine_->setText(QString::fromStdString(pill_.statusLine()));
    pause_->setVisible(pill_.showsPauseButton());
    pause_->setEnabled(pill_.isPauseEnabled);
    pause_->setHelp(QString::fromStdString(pill_.pauseHelp()));
    // Set only when it differs, because assistive technology is told of each name that is set.
    if (const auto spoken = QString::fromStdString(pill_.spokenLabel()); spoken != accessibleName()) {
        setAccessibleName(spoken);
    }
    applyOpacities();
    // A reading or a clock tick of the same width leaves everything where it is.
    const auto shape = layoutShape();
    if (shape != laidOutShape_) {
        laidOutShape_ = shape;
        relayout();
    }
}

HaloPillView::LayoutShape HaloPillView::layoutShape() const {
    // Uses `isHidden`, not `isVisible`: the latter is false for every child while the pill itself
    // is hidden, which would look like a new shape. The two size hints catch text that got wider
    // or narrower.
    return {dot_->isHidden(),        orvik_->isHidden(), clock_->isHidden(), separator_->isHidden(),
            statusLine_->isHidden(), pause_->isHidden(), clock_->sizeHint(), statusLine_->sizeHint()};
}

double HaloPillView::groupOpacity() const {
    // The animated counterpart of `HaloPill::groupOpacity`: full in a warning, otherwise wherever
    // the fade stands.
    return pill_.isWarning() ? 1 : hoverOpacity_;
}

void HaloPillView::applyOpacities() {
    namespace P = LibraryPalette;
    const double group = groupOpacity();
    // The cast holds because the constructor puts nothing but a `HaloPillSeparator` in
    // `separator_`.
    static_cast<HaloPillSeparator*>(separator_)->setOpacity(group);
    const AdaptiveColor& ink = pill_.isWarning() ? P::statusWarnInk() : P::contentMuted();
    statusLine_->setColour(group >= 1 ? ink : ink.withOpacity(group));
    // Follows the hover alone: a warning keeps the status line opaque but does not bring up the
    // Pause button.
    pause_->setOpacity(hoverOpacity_);
}

// Each level caches the size of the one inside it until that one says it changed.
void HaloPillView::relayout() {
    // Goes from the inside out, row, platter, then this view, so that the final `activate`
    // measures with fresh sizes at each level.
    row_->layout()->invalidate();
    row_->updateGeometry();
    platter_->layout()->invalidate();
    platter_->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
}

void HaloPillView::hideEvent(QHideEvent* event) {
    // Nothing animates out of sight: a fade in progress ends where it was going.
    if (fade_.state() == QAbstractAnimation::Running) {
        // Stopping an animation leaves the value where it was, so the end value is applied by
        // hand.
        const double target = fade_.endValue().toDouble();
        fade_.stop();
        hoverOpacity_ = target;
        applyOpacities();
    }
    HaloCard::hideEvent(event);
}

void HaloPillView::enterEvent(QEnterEvent* event) {
    // Only reports the pointer; the pill's own hover look changes when the window state publishes
    // its flags. The callback may be empty, and calling an empty one would throw.
    if (answers_.onHoverChange) {
        answers_.onHoverChange(true);
    }
    HaloCard::enterEvent(event);
}

void HaloPillView::leaveEvent(QEvent* event) {
    if (answers_.onHoverChange) {
        answers_.onHoverChange(false);
    }
    HaloCard::leaveEvent(event);
}

}  // namespace ruzovired
