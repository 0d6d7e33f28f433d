/*
 * Measures and paints one deal as a selectable row. setRow copies the deal in and mirrors it into
 * the button's text, accessible name and checked state; sizeHint and paintEvent work from that
 * copy with the same fonts and insets, so their arithmetic must change together. The highlight
 * follows the copied row and not the button's checked state, so a click moves it only once a new
 * row is set.
 */
#include "halo/cards/classify/ClassifyDealRow.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double kDealRowRadius = 5;
constexpr int kDealRowSideInset = 8;
constexpr int kDealRowVerticalInset = 6;
constexpr double kDealDotDiameter = 10;
constexpr double kDealDotTop = 3;
constexpr int kDealRowSpacing = 8;
constexpr int kDealTextSpacing = 1;

const QFont& dealNameFont() {
    static const QFont font = KitFonts::font(12);
    return font;
}

const QFont& dealAccountFont() {
    static const QFont font = KitFonts::font(10.5);
    return font;
}

// Rounds up so a fractional font height keeps its last pixel row: 14.2 gives 15.
int dealLineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

}  // namespace

ClassifyDealRow::ClassifyDealRow(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    // A click leaves the keyboard focus where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClassifyDealRow::setRow(const ClassifyCardContent::DealRow& row) {
    // Must be read before row_ is overwritten. Only the presence of an account matters, since its
    // text never changes the height.
    const bool grows = row.deal.accountName.has_value() != row_.deal.accountName.has_value();
    row_ = row;
    setText(QString::fromStdString(row.deal.name));
    // A deal's name comes from the server: an "&" in it is text, never a keyboard mnemonic.
    setShortcut(QKeySequence());
    setAccessibleName(text());
    setChecked(row.selected);
    if (grows) {
        updateGeometry();
    }
    // Needed even when text and check are unchanged: after a click the button is already checked,
    // while the painted selection has just changed.
    update();
}

// The width is 0 because the row expands to what the layout gives and elides its text. With line
// heights of 15 and 13 the height is 15 + 1 + 13 + 12 = 41, or 27 without an account.
QSize ClassifyDealRow::sizeHint() const {
    int height = dealLineHeight(dealNameFont());
    if (row_.deal.accountName) {
        height += kDealTextSpacing + dealLineHeight(dealAccountFont());
    }
    return {0, height + 2 * kDealRowVerticalInset};
}

void ClassifyDealRow::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (row_.selected) {
        painter.fillPath(KitShapes::roundedRect(QRectF(rect()), kDealRowRadius),
                         P::surface2().resolved(this));
    }
    // Pulled in by half the 1.5 px pen on each side, so the stroked ring spans exactly 10 px, from
    // x = 8 to 18.
    const QRectF dot(kDealRowSideInset + 0.75, kDealRowVerticalInset + kDealDotTop + 0.75,
                     kDealDotDiameter - 1.5, kDealDotDiameter - 1.5);
    // The ring is all a deal's choice shows of the control: it stands out at 3:1 from the card,
    // and from the selected row's fill around the accent dot.
    painter.setPen(QPen((row_.selected ? P::accentInk() : P::contentFaint()).resolved(this), 1.5));
    painter.setBrush(row_.selected ? QBrush(P::accent().resolved(this)) : QBrush(Qt::NoBrush));
    painter.drawEllipse(dot);

    // Text starts at 8 + 10 + 8 = 26; a row 300 wide leaves it 300 - 26 - 8 = 266.
    const double textLeft = kDealRowSideInset + kDealDotDiameter + kDealRowSpacing;
    const double textWidth = width() - textLeft - kDealRowSideInset;
    const int nameHeight = dealLineHeight(dealNameFont());
    painter.setFont(dealNameFont());
    painter.setPen(P::content().resolved(this));
    const QRectF nameRect(textLeft, kDealRowVerticalInset, textWidth, nameHeight);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(dealNameFont()).elidedText(text(), Qt::ElideRight, textWidth));
    if (row_.deal.accountName) {
        const QString account = QString::fromStdString(*row_.deal.accountName);
        painter.setFont(dealAccountFont());
        painter.setPen(P::contentFaint().resolved(this));
        const QRectF accountRect(textLeft, nameRect.bottom() + kDealTextSpacing, textWidth,
                                 dealLineHeight(dealAccountFont()));
        painter.drawText(accountRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(dealAccountFont()).elidedText(account, Qt::ElideRight, textWidth));
    }
}

}  // namespace ruzovired
