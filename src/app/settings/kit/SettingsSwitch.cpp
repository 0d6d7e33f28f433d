/*
 * Paints the on/off capsule and leaves clicks, Space and the checked state to QAbstractButton.
 * Show and parent-change events go to the still form first, which adjusts input, focus and name
 * when snapshot rendering begins or ends. Painting reads the checked and enabled state afresh each
 * time.
 */
#include "settings/kit/SettingsSwitch.h"

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ruzovired {

namespace {

constexpr double kSwitchWidth = 32;
constexpr double kSwitchHeight = 18;
constexpr double kSwitchKnob = 14;
constexpr double kSwitchInset = 2;

}  // namespace

SettingsSwitch::SettingsSwitch(const QString& title, bool isOn, QWidget* parent)
    : QAbstractButton(parent), form_(title, Qt::TabFocus) {
    // Must come before setChecked, which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(isOn);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setFixedSize(sizeHint());
}

QSize SettingsSwitch::sizeHint() const {
    return {static_cast<int>(kSwitchWidth), static_cast<int>(kSwitchHeight)};
}

QRectF SettingsSwitch::knobRect(const QRectF& track, bool on) {
    // For a track from 0 to 32 the knob starts at 32 - 2 - 14 = 16 when on and at 2 when off.
    const double x = on ? track.right() - kSwitchInset - kSwitchKnob : track.left() + kSwitchInset;
    return {x, track.top() + (track.height() - kSwitchKnob) / 2, kSwitchKnob, kSwitchKnob};
}

QColor SettingsSwitch::trackColor(const SettingsInk& ink, bool on) {
    return on ? SettingsInk::accent() : ink.borderStrong();
}

bool SettingsSwitch::event(QEvent* event) {
    if (SnapshotStillForm::mayChangeOn(*event)) {
        form_.follow(*this);
    }
    return QAbstractButton::event(event);
}

// Drawn whole, then dimmed as one: the knob must not show the track through it.
void SettingsSwitch::paintEvent(QPaintEvent*) {
    const auto ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 1.5 the 32 × 18 switch gets a 48 × 27 image, while the
    // ratio set on it keeps the drawing below in logical units.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage has uninitialised pixels, which would show around the capsule's round ends.
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, (height() - kSwitchHeight) / 2, kSwitchWidth, kSwitchHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(track, kSwitchHeight / 2, kSwitchHeight / 2);
        painter.fillPath(capsule, trackColor(SettingsInk::of(this), isChecked()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(knobRect(track, isChecked()));
    }
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
    painter.drawImage(QPointF(0, 0), layer);
}

}  // namespace ruzovired
