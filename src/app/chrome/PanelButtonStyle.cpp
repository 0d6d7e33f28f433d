/*
 * Chooses a button's font, padding and colours from its kind and flags, and leaves measuring and
 * drawing to KitTag. Sizing and painting take the same font(), so the label fits the size reported
 * for it. Colours stay adaptive until paint() resolves them against the given widget.
 */
#include "chrome/PanelButtonStyle.h"

#include "chrome/KitFonts.h"
#include "chrome/KitTag.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace P = LibraryPalette;

QFont PanelButtonStyle::font() const {
    return KitFonts::font(compact ? 11.76 : 13.04, KitFonts::Weight::semibold);
}

QMarginsF PanelButtonStyle::padding() const {
    return compact ? QMarginsF(9, 4, 9, 4) : QMarginsF(13, 6, 13, 6);
}

PanelButtonStyle::Colors PanelButtonStyle::colors(bool enabled, bool hovered) const {
    // Disabled comes before the kind, so a disabled danger button looks like any other disabled
    // one and hovering changes nothing.
    if (!enabled) {
        return {P::contentFaint(), P::border(), P::bgSunken()};
    }
    switch (kind) {
        case Kind::normal:
            return {P::content(), P::borderStrong(), hovered ? P::surfaceHover() : P::surface2()};
        case Kind::primary:
            return {P::onAccent(), P::accent(), hovered ? P::accent400() : P::accent()};
        case Kind::danger:
            // Hovering changes just the background in each kind; the ink and border stay.
            return {P::statusRiskInk(), P::statusRisk().withOpacity(0.4),
                    hovered ? P::statusRisk().withOpacity(0.28) : P::riskQuiet()};
        case Kind::dangerProminent:
            return {P::white(), P::riskProminent(),
                    hovered ? P::riskProminent().withOpacity(0.86) : P::riskProminent()};
    }
    // Reached just for a value outside the enumeration: the normal look without hover.
    return {P::content(), P::borderStrong(), P::surface2()};
}

QSizeF PanelButtonStyle::sizeFor(const QString& label) const {
    // A compact label 40.3 px wide is rounded up to 41 and gets 9 on each side, 59 in all.
    return KitTag::size(font(), padding(), label);
}

void PanelButtonStyle::paint(QPainter& painter, const QRectF& rect, const QString& label,
                             const QWidget* scheme, bool enabled, bool hovered, bool pressed) const {
    const auto palette = colors(enabled, hovered);
    KitTag::paint(
        painter, rect, label,
        KitTag::Look{font(), palette.foreground.resolved(scheme), palette.background.resolved(scheme),
                     palette.border.resolved(scheme), kCornerRadius, pressed ? kPressedOpacity : 1.0});
}

}  // namespace ruzovired
