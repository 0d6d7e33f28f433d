/*
 * Wraps a horizontal QSlider counting in thousandths, and can paint a look-alike track in its
 * place while a snapshot renders. A user's move arrives as a raw value, is snapped to a quarter,
 * written back to the control with its signals blocked, and then announced. A level set from
 * outside takes the same write path but is neither snapped nor announced. The level member is the
 * shared truth: the painted track and the accessible value read it, not the control's position.
 * Show and parent-change events pick between the live and the painted form.
 */
#include "settings/panes/GlassSlider.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"

namespace ruzovired {
namespace {

// The slider counts in thousandths, so a stored level between steps is shown where it lies.
constexpr int kGlassSliderScale = 1000;
// The track stops short of each end by the thumb's radius, its shadow and a point to spare, so the
// thumb at Clear or Solid is drawn whole.
constexpr double kGlassThumbShadowSpread = 0.75;
// Comes to 10 + 0.75 + 1.25 = 12 on both sides, so the track is 24 shorter than the area it is
// drawn in.
constexpr double kGlassTrackInset = GlassSlider::kThumbRadius + kGlassThumbShadowSpread + 1.25;
// The accessibility factory recognises its widgets by these two object names, so renaming a widget
// elsewhere would lose it its accessible form.
const char* const kGlassSliderControlName = "orvik-glass-slider-control";
const char* const kGlassSliderName = "orvik-glass-slider";

// The slider as assistive technology hears it: "Glass", valued in percent solid. It answers for
// the live control, and for the whole drawn form while a snapshot renders.
class GlassSliderAccessible final : public QAccessibleWidget {
  public:
    GlassSliderAccessible(QWidget* widget, const GlassSlider& slider)
        : QAccessibleWidget(widget, QAccessible::Slider), slider_(slider) {}

    // The level is read at the time of the question, so a level between steps is told as it is.
    // Kinds other than name and value go to the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return QStringLiteral("Glass");
        }
        if (kind == QAccessible::Value) {
            return GlassSlider::accessibleValue(slider_.level());
        }
        return QAccessibleWidget::text(kind);
    }

  private:
    const GlassSlider& slider_;
};

// Qt asks an installed factory about objects of other kinds as well. Returning null leaves such an
// object to the other factories, so the checks on name and parent must stay narrow.
QAccessibleInterface* glassSliderAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (widget->objectName() == QLatin1String(kGlassSliderControlName)) {
        if (auto* slider = qobject_cast<GlassSlider*>(widget->parentWidget())) {
            return new GlassSliderAccessible(widget, *slider);
        }
    }
    if (widget->objectName() == QLatin1String(kGlassSliderName) &&
        AppearanceService::isSnapshotRendering(widget)) {
        return new GlassSliderAccessible(widget, *qobject_cast<GlassSlider*>(widget));
    }
    return nullptr;
}

void installGlassSliderAccessible() {
    // The static's initialiser runs once per process, so building several sliders registers the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&glassSliderAccessibleFactory);
        return true;
    }();
    (void)installed;
}

PaletteLabel* glassSliderEndLabel(const QString& text, QWidget* parent) {
    auto* label = new PaletteLabel(text, KitFonts::font(11.76),
                                   SettingsInk::adaptive(&SettingsInk::contentMuted), false, parent);
    label->setAccessibleName(QString());
    return label;
}

}  // namespace

GlassSlider::GlassSlider(QWidget* parent) : QWidget(parent), control_(new QSlider(Qt::Horizontal, this)) {
    installGlassSliderAccessible();
    setObjectName(kGlassSliderName);
    control_->setObjectName(kGlassSliderControlName);
    control_->setRange(0, kGlassSliderScale);
    // 0.25 × 1000 = 250, so one arrow key or page step moves exactly one quarter.
    control_->setSingleStep(static_cast<int>(kStep * kGlassSliderScale));
    control_->setPageStep(static_cast<int>(kStep * kGlassSliderScale));
    control_->setFixedHeight(kControlHeight);
    control_->setFocusPolicy(Qt::StrongFocus);
    // The drawn form paints where the control lies, so the control keeps its room when hidden.
    QSizePolicy keepRoom = control_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    control_->setSizePolicy(keepRoom);
    connect(control_, &QSlider::valueChanged, this, &GlassSlider::controlMoved);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(control_);
    auto* ends = new QHBoxLayout;
    ends->setContentsMargins(0, 0, 0, 0);
    ends->addWidget(glassSliderEndLabel(QStringLiteral("Clear"), this));
    ends->addStretch(1);
    ends->addWidget(glassSliderEndLabel(QStringLiteral("Solid"), this));
    column->addLayout(ends);
}

void GlassSlider::setLevel(double level) {
    level_ = std::clamp(level, 0.0, 1.0);
    // Without the blocker, setValue would call controlMoved, which would snap an outside level of
    // 0.55 to 0.5 and announce it as the user's choice.
    const QSignalBlocker quiet(control_);
    // The control holds the nearest thousandth, while level_ keeps the clamped value unrounded.
    control_->setValue(static_cast<int>(std::lround(level_ * kGlassSliderScale)));
    update();
}

QString GlassSlider::accessibleValue(double level) {
    // The cast cuts the fraction off: 0.559 reads as 55 percent, and 100 percent needs a full 1.0.
    return QString::number(static_cast<int>(level * 100)) + QStringLiteral(" percent solid");
}

double GlassSlider::snapped(double level) {
    // 0.6 / 0.25 = 2.4 rounds to 2 and gives 0.5; 0.9 gives 3.6, so 4 and 1.0. A level midway,
    // such as 0.375, goes up to 0.5.
    return std::clamp(std::round(level / kStep) * kStep, 0.0, 1.0);
}

// A drag to 610 becomes 0.61, snaps to 0.5, and setLevel puts the control back at 500 without
// re-entering here. The signal goes out on any value change, even if the snapped level is the one
// already held, so receivers must cope with repeats. It follows setLevel so that a receiver
// reading level() finds the new one.
void GlassSlider::controlMoved(int value) {
    const double level = snapped(static_cast<double>(value) / kGlassSliderScale);
    setLevel(level);
    emit levelChosen(level);
}

double GlassSlider::thumbCentre(double width, double level) {
    // Measured from the area's left edge: width 224 leaves a track of 200, so level 0.25 puts the
    // centre at 12 + 50 = 62.
    return kGlassTrackInset + (width - 2 * kGlassTrackInset) * level;
}

double GlassSlider::filledWidth(double width, double level) {
    // The minimum of 4 equals the bar's height, so its rounded ends of radius 2 keep their shape.
    // At level 0 this stub lies hidden under the thumb.
    return std::max((width - 2 * kGlassTrackInset) * level, 4.0);
}

void GlassSlider::paintTrack(QPainter& painter, const QRectF& area, double level, bool enabled,
                             const SettingsInk& ink) {
    // The track's row is 24 high at the top of the area; ticks hang below it.
    const double width = area.width();
    const double length = width - 2 * kGlassTrackInset;
    const double middle = area.top() + 12;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(area.left() + kGlassTrackInset, middle - 2, length, 4);
    painter.setBrush(ink.borderStrong());
    painter.drawRoundedRect(track, 2, 2);

    QColor fill = enabled ? SettingsInk::accent() : ink.contentMuted();
    if (!enabled) {
        // Comes on top of the opacity effect of a disabled slider: 0.5 × 0.75 leaves 0.375 of the
        // muted ink's own alpha.
        fill.setAlphaF(fill.alphaF() * 0.5);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), filledWidth(width, level), 4), 2, 2);

    QColor tick = ink.contentMuted();
    tick.setAlphaF(tick.alphaF() * 0.6);
    for (int index = 0; index <= 4; ++index) {
        // Uses length - 1 because a tick is 1 wide, so the last one ends flush with the track. A
        // length of 200 puts them at 0, 49.75, 99.5, 149.25 and 199.
        const double x = track.left() + (length - 1) * index / 4.0;
        painter.fillRect(QRectF(x, middle - 2.5 + 10, 1, 5), tick);
    }

    const QPointF centre(area.left() + thumbCentre(width, level), middle);
    const double radius = kThumbRadius;
    const double spread = kGlassThumbShadowSpread;
    painter.setBrush(QColor(0, 0, 0, 64));
    // The shadow is the thumb's circle moved down by 0.5 and widened by 0.75 all round; it is
    // drawn first so the white thumb covers its middle.
    painter.drawEllipse(QRectF(centre.x() - radius, centre.y() - radius + 0.5, 2 * radius, 2 * radius)
                            .adjusted(-spread, -spread, spread, spread));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink.border(), 0.5));
    painter.drawEllipse(centre, radius - 0.25, radius - 0.25);
    painter.restore();
}

bool GlassSlider::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        followSnapshotForm();
    }
    return QWidget::event(event);
}

void GlassSlider::changeEvent(QEvent* event) {
    // Qt sends this event also when an ancestor is enabled or disabled, so the dimming follows the
    // whole pane's state.
    if (event->type() == QEvent::EnabledChange) {
        followEnabled();
    }
    QWidget::changeEvent(event);
}

// Only a dimmed slider carries an effect: an opaque one drew nothing when rendered to an image.
void GlassSlider::followEnabled() {
    if (isEnabled()) {
        // QWidget owns its effect and deletes the old one when another, or null, is set, so no
        // pointer is kept here.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* dimming = new QGraphicsOpacityEffect(this);
    dimming->setOpacity(kDisabledOpacity);
    setGraphicsEffect(dimming);
}

void GlassSlider::followSnapshotForm() {
    // drawn_ and the control's visibility are kept opposite, so the track is never painted behind
    // a live slider.
    drawn_ = AppearanceService::isSnapshotRendering(this);
    control_->setVisible(!drawn_);
}

void GlassSlider::paintEvent(QPaintEvent*) {
    if (!drawn_) {
        return;
    }
    QPainter painter(this);
    // The hidden control keeps its place in the layout, so its geometry still tells where the
    // track belongs.
    paintTrack(painter, QRectF(control_->geometry()), level_, isEnabled(), SettingsInk::of(this));
}

}  // namespace ruzovired
