/*
 * Sizes and paints one button in two ways, chosen by kind. Ghost kinds measure and draw their own
 * text, while the rest hand both jobs to the same panel style, so the hinted size fits what is
 * painted. Clicks run the action given at construction, and hover or press state is read at paint
 * time.
 */
#include "halo/chrome/HaloButton.h"

#include <QtGui/QKeySequence>

#include <cmath>
#include <utility>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloButton::HaloButton(const QString& title, Kind kind, std::function<void()> action, QWidget* parent)
    : HoverTrackingButton(parent), kind_(kind) {
    // `setText` installs a shortcut for any "&" mnemonic it finds, so the shortcut is cleared
    // after it. A later `setText` would need the same clearing.
    setText(title);
    // An "&" in a title is text, never a keyboard mnemonic (titles can come from the server).
    setShortcut(QKeySequence());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty action is caught by the check instead of being called, which would throw.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (hookInstalledOrLogged(action, "a Halo button's action"))
            action();
    });
}

void HaloButton::setControlSize(ControlSize size) {
    if (size == controlSize_) {
        return;
    }
    controlSize_ = size;
    updateGeometry();
    update();
}

PanelButtonStyle HaloButton::fallbackStyle(Kind kind, ControlSize size) {
    const bool compact = size == ControlSize::small;
    switch (kind) {
        case Kind::prominent:
            return {PanelButtonStyle::Kind::primary, false, compact};
        case Kind::prominentRisk:
            return {PanelButtonStyle::Kind::dangerProminent, false, compact};
        // Ghost kinds share the normal look here to cover the whole enum; sizing and painting
        // branch off before reaching this for them.
        case Kind::quiet:
        case Kind::ghost:
        case Kind::ghostNeutral:
            break;
    }
    return {PanelButtonStyle::Kind::normal, false, compact};
}

const QFont& HaloButton::ghostFont() {
    static const QFont font = KitFonts::font(12.5, KitFonts::Weight::semibold);
    return font;
}

QSize HaloButton::sizeHint() const {
    if (isGhost()) {
        // Rounded up so the text is not cut: an advance of 33.2 gives 34 + 2 * 13 = 60 px.
        const QFontMetricsF metrics(ghostFont());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kGhostSidePadding,
                kGhostHeight};
    }
    const auto size = fallbackStyle(kind_, controlSize_).sizeFor(text());
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void HaloButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isGhost()) {
        paintGhost(painter);
        return;
    }
    fallbackStyle(kind_, controlSize_)
        .paint(painter, QRectF(rect()), text(), this, isEnabled(), isHovered(), isDown());
}

void HaloButton::paintGhost(QPainter& painter) {
    namespace P = LibraryPalette;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // The neutral ghost answers hover with a filled capsule and stronger ink; the plain ghost gets
    // no fill and turns to the risk ink.
    if (kind_ == Kind::ghostNeutral && isHovered()) {
        painter.fillPath(KitShapes::roundedRect(area, area.height() / 2), P::rowHover().resolved(this));
    }
    const AdaptiveColor& ink =
        !isHovered() ? P::contentMuted() : (kind_ == Kind::ghostNeutral ? P::content() : P::statusRiskInk());
    painter.setFont(ghostFont());
    painter.setPen(ink.resolved(this));
    painter.drawText(area, Qt::AlignCenter, text());
}

}  // namespace ruzovired
