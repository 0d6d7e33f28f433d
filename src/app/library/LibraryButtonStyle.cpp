/*
 * Chooses text, fill and outline colours from the kind and the enabled state, and leaves measuring
 * and drawing to `KitTag`. `sizeFor` and `paint` use the same font, so the measured size fits the
 * label drawn.
 */
#include "library/LibraryButtonStyle.h"

#include "chrome/KitFonts.h"
#include "chrome/KitTag.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

QFont LibraryButtonStyle::font() {
    return KitFonts::font(11, KitFonts::Weight::semibold);
}

LibraryButtonStyle::Colors LibraryButtonStyle::colors(bool enabled) const {
    namespace P = LibraryPalette;
    // Fully transparent in both schemes, which leaves a ghost button with just its label.
    const auto clear = AdaptiveColor::fixed(QColor(0, 0, 0, 0));
    if (!enabled) {
        // The faint ink and an ordinary border made a switched-off button read as a switched-on one.
        return {P::contentDisabled(), P::bgSunken(), P::border().withOpacity(kDisabledBorderOpacity)};
    }
    // There is no `default`, so a compiler can warn when a new kind is not handled; the return
    // after the switch covers values outside the enumerators.
    switch (kind) {
        case Kind::normal:
            return {P::content(), P::surface2(), P::borderStrong()};
        case Kind::ghost:
            return {P::contentMuted(), clear, clear};
        case Kind::danger:
            return {P::statusRiskInk(), P::riskQuiet(), P::statusRisk().withOpacity(0.4)};
    }
    return {P::content(), P::surface2(), P::borderStrong()};
}

QSizeF LibraryButtonStyle::sizeFor(const QString& label) const {
    return KitTag::size(font(), padding(), label);
}

void LibraryButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label,
                               const QWidget* scheme, bool enabled, bool pressed) const {
    // The colours stay in dark and light pairs until here, where the widget decides which value
    // `KitTag` gets.
    const auto palette = colors(enabled);
    KitTag::paint(
        painter, rect, label,
        KitTag::Look{font(), palette.text.resolved(scheme), palette.fill.resolved(scheme),
                     palette.outline.resolved(scheme), kCornerRadius, pressed ? kPressedOpacity : 1.0});
}

}  // namespace ruzovired
