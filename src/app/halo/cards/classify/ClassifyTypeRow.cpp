/*
 * Offers the meeting types as equal cells on a painted track. setCells hands content to the cells
 * by position, and a click passes the clicked cell's type to the callback. The highlight comes
 * from the copied content, not from the button's checked state, so it moves only when the owner
 * answers a pick with new cells.
 */
#include "halo/cards/classify/ClassifyTypeRow.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double kTypeCellRadius = 5;
constexpr int kTypeCellVerticalInset = 5;
constexpr double kTypeRowRadius = 7;
constexpr int kTypeRowInset = 3;

const QFont& typeCellFont() {
    static const QFont font = KitFonts::font(11.5, KitFonts::Weight::semibold);
    return font;
}

}  // namespace

ClassifyTypeCell::ClassifyTypeCell(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClassifyTypeCell::setCell(const ClassifyCardContent::TypeCell& cell) {
    cell_ = cell;
    setText(QString::fromStdString(cell.label));
    setAccessibleName(text());
    setChecked(cell.selected);
    // Covers the case where a click has already checked the button: setChecked then changes
    // nothing, but the painted selection does.
    update();
}

// Adds height for the insets but no side padding: a label 61.3 wide and 14.2 high gives 62 by 15 +
// 10 = 25.
QSize ClassifyTypeCell::sizeHint() const {
    const QFontMetricsF metrics(typeCellFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height())) + 2 * kTypeCellVerticalInset};
}

void ClassifyTypeCell::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (cell_.selected) {
        const QPainterPath shape =
            KitShapes::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTypeCellRadius);
        painter.fillPath(shape, P::surface2().resolved(this));
        painter.strokePath(shape, QPen(P::borderStrong().resolved(this), 1));
    }
    painter.setFont(typeCellFont());
    painter.setPen((cell_.selected ? P::content() : P::contentMuted()).resolved(this));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

ClassifyTypeRow::ClassifyTypeRow(std::function<void(AdhocMeetingType)> onPick, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kTypeRowInset, kTypeRowInset, kTypeRowInset, kTypeRowInset);
    row->setSpacing(4);
    // The reference fills the array slot, while the handler's by-value capture copies the pointer,
    // so each handler keeps its own cell. The type is read at the click, so it is the one last
    // set.
    for (auto& cell : cells_) {
        cell = new ClassifyTypeCell;
        // Equal stretch shares the width: a row 300 wide leaves 300 - 6 - 8 = 286, about 95 for
        // each cell.
        row->addWidget(cell, 1);
        connect(cell, &QAbstractButton::clicked, this, [cell, onPick] {
            if (onPick) {
                onPick(cell->cell().type);
            }
        });
    }
}

// Stops at the shorter of the two lists: surplus content is ignored, and a cell without new
// content keeps its old one.
void ClassifyTypeRow::setCells(const std::vector<ClassifyCardContent::TypeCell>& cells) {
    for (std::size_t i = 0; i < cells_.size() && i < cells.size(); ++i) {
        cells_[i]->setCell(cells[i]);
    }
}

void ClassifyTypeRow::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt paints a parent before its children, so this track lies under the selected cell's fill.
    const QPainterPath shape =
        KitShapes::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTypeRowRadius);
    painter.fillPath(shape, P::bgSunken().resolved(this));
    painter.strokePath(shape, QPen(P::border().resolved(this), 1));
}

}  // namespace ruzovired
