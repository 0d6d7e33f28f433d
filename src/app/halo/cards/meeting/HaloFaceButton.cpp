/*
 * Paints a text button in one of three looks and sizes it from its own font and title. The look
 * settles both size and background: plain is as large as its text, while the other two share one
 * padding and height, so hoverFill reserves the room for its fill even when none is drawn.
 */
#include "halo/cards/meeting/HaloFaceButton.h"

#include <QtGui/QKeySequence>

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

HaloFaceButton::HaloFaceButton(const QString& title, Look look, QFont font, AdaptiveColor ink,
                               QWidget* parent)
    : HoverTrackingButton(parent), look_(look), ink_(ink) {
    // QAbstractButton derives a shortcut from an "&" whenever the text is set, so the shortcut is
    // cleared after this call; a later setText() would need the same.
    setText(title);
    // An "&" in a title is text, never a keyboard mnemonic (titles can come from the server).
    setShortcut(QKeySequence());
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(action_, "a meeting card face's action")) {
            // The action may call setAction() or delete the button, so a copy is what runs.
            const auto action = action_;
            action();
        }
    });
}

QSize HaloFaceButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps a fractional width from being cut: 50.2 px of text gives 51, and 51 + 2 *
    // 13 = 77 px in a padded look.
    const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
    if (look_ == Look::plain) {
        return {textWidth, static_cast<int>(std::ceil(metrics.height()))};
    }
    return {textWidth + 2 * kSidePadding, kHeight};
}

void HaloFaceButton::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (look_ == Look::bordered) {
        const auto& fill = AppearanceService::drawsLight(this) ? P::surface() : P::surface2();
        painter.fillPath(KitShapes::roundedRect(area, kRadius), fill.resolved(this));
        // The border lies inside the same rectangle as the fill, so it adds nothing to the size
        // hint.
        painter.fillPath(KitShapes::innerBorder(area, kRadius, 1), P::borderStrong().resolved(this));
    } else if (look_ == Look::hoverFill && isHovered()) {
        painter.fillPath(KitShapes::roundedRect(area, kRadius), P::rowHover().resolved(this));
    }
    painter.setFont(font());
    painter.setPen(ink_.resolved(this));
    // Without the TextShowMnemonic flag an "&" is drawn as typed.
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace ruzovired
