/*
 * Paints a row's checkbox, transcript or trash glyph; the kind given at construction decides both
 * size and look. The checked and revealed flags change only what is painted, so setting them
 * schedules a repaint and leaves the layout alone.
 */
#include "library/rows/LibraryRowGlyphButton.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitSymbols.h"
#include "library/LibraryPalette.h"
#include "library/rows/LibraryRowLook.h"

namespace ruzovired {

namespace {

constexpr double kRowGlyphSide = 13;
constexpr double kTrashPadding = 4;
constexpr double kTrashCorner = 4;
constexpr double kCheckboxGlyphSide = 16;

}  // namespace

LibraryRowGlyphButton::LibraryRowGlyphButton(Kind kind, QWidget* parent)
    : HoverTrackingButton(parent), kind_(kind) {
    // sizeHint reads the kind, which the initializer list has already set by now.
    setFixedSize(sizeHint());
}

void LibraryRowGlyphButton::setChecked(bool checked) {
    if (checked_ != checked) {
        checked_ = checked;
        update();
    }
}

void LibraryRowGlyphButton::setRevealed(bool revealed) {
    if (revealed_ != revealed) {
        revealed_ = revealed;
        update();
    }
}

QSize LibraryRowGlyphButton::sizeHint() const {
    switch (kind_) {
        case Kind::checkbox: {
            // As wide as the play button, so titles stay aligned when selection starts.
            const int side = static_cast<int>(LibraryRowLook::kLeadingSide);
            return {side, side};
        }
        case Kind::transcript:
            return {static_cast<int>(kRowGlyphSide), static_cast<int>(kRowGlyphSide)};
        case Kind::trash:
            break;
    }
    // Padding on both sides gives 13 + 2 * 4 = 21 points, the room the hover background fills
    // around the glyph.
    const int side = static_cast<int>(kRowGlyphSide + 2 * kTrashPadding);
    return {side, side};
}

void LibraryRowGlyphButton::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    // An unrevealed button paints nothing but keeps its size, so its neighbours do not shift when
    // it appears.
    if (!revealed_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    switch (kind_) {
        case Kind::checkbox: {
            QRectF glyph(0, 0, kCheckboxGlyphSide, kCheckboxGlyphSide);
            glyph.moveCenter(bounds.center());
            KitSymbols::draw(painter, glyph,
                             checked_ ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                             (checked_ ? P::accentInk() : P::contentFaint()).resolved(this));
            return;
        }
        case Kind::transcript:
            KitSymbols::draw(painter, bounds, QStringLiteral("doc.text"), P::contentFaint().resolved(this));
            return;
        case Kind::trash:
            break;
    }
    // Painted before the glyph, which it would otherwise cover. Only the trash kind gets here; the
    // other two look the same hovered or not.
    if (isHovered()) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, kTrashCorner, kTrashCorner);
        painter.fillPath(shape, P::riskQuiet().resolved(this));
    }
    // Taking the padding off again leaves the 13-point square that sizeHint started from.
    KitSymbols::draw(painter, bounds.adjusted(kTrashPadding, kTrashPadding, -kTrashPadding, -kTrashPadding),
                     QStringLiteral("trash"),
                     (isHovered() ? P::statusRiskInk() : P::contentFaint()).resolved(this));
}

}  // namespace ruzovired
