/*
 * Paints overlapping faces and an overflow count, and shows the full list of names in one of two
 * ways: a tooltip window that exists while the pointer is inside, or a card built up front for
 * snapshots and placed again on each move and show. The widths build on each other, from the face
 * count through the overflow text to the size hint with the button's slot. Painting and popover
 * placement both start from contentRect, so they shift together when the more button takes or
 * frees its slot.
 */
#include "library/meetings/MeetingsFaceStack.h"

#include <cmath>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/LibraryPalette.h"
#include "library/meetings/MeetingsFace.h"
#include "library/meetings/MeetingsPeopleList.h"
#include "meetings/people/MeetingPeople.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

QFont meetingsOverflowFont() {
    return KitFonts::font(10.5, KitFonts::Weight::semibold);
}

// The list dressed as a popover: a rounded surface with a hairline border, floating on its shadow
// over the cards below it. The shadow's reach is a clear margin around the surface.
class MeetingsPeopleCard final : public QWidget {
  public:
    // Whole points, because layout margins and widget positions take integers; a fraction is cut
    // off.
    static constexpr int kReach = static_cast<int>(KitShapes::kFloatingShadowReach);

    MeetingsPeopleCard(const std::vector<std::string>& names, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kReach, kReach, kReach, kReach);
        list = new MeetingsPeopleList(names, this);
        layout->addWidget(list);
        // Sized at once, since openPopover reads the width to centre the card before it is shown.
        adjustSize();
    }

    MeetingsPeopleList* list = nullptr;

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto ink = SettingsInk::of(this);
        // Must shrink by the same reach as the layout margins, or the list would not line up with
        // the painted surface.
        const QRectF surface = QRectF(rect()).adjusted(kReach, kReach, -kReach, -kReach);
        KitShapes::paintPopoverSurface(painter, surface, 10, ink.scheme, ink.surface(), ink.border());
    }
};

}  // namespace

MeetingsFaceStack::MeetingsFaceStack(std::vector<std::string> names, bool showsListForSnapshot,
                                     double moreSlot, QWidget* parent)
    : QWidget(parent), names_(std::move(names)), moreSlot_(moreSlot) {
    setAttribute(Qt::WA_Hover);
    // The accessible name carries every name, including those that are not drawn as faces.
    setAccessibleName(QString::fromStdString(MeetingPeople::header(static_cast<int>(names_.size())) + ": ") +
                      [this] {
                          QStringList all;
                          for (const auto& name : names_) {
                              all << QString::fromStdString(name);
                          }
                          return all.join(QStringLiteral(", "));
                      }());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (showsListForSnapshot) {
        auto* card = new MeetingsPeopleCard(names_, nullptr);
        // Points into the card, which owns the list as a child widget.
        snapshotList_ = card->list;
        snapshotCard_ = card;
        card->setParent(this);
        // An explicitly hidden child stays hidden when its parent is shown, so the card waits for
        // placeSnapshotList.
        card->hide();
    }
}

MeetingsFaceStack::~MeetingsFaceStack() {
    // The card may have moved to the window, which would keep it after the stack is gone. If the
    // window went first, the QPointer is null and the delete does nothing.
    delete snapshotCard_.data();
}

void MeetingsFaceStack::setMoreSlot(double width, bool taken) {
    const bool resized = width != moreSlot_;
    moreSlot_ = width;
    moreSlotTaken_ = taken;
    // Only the width enters sizeHint. A change of `taken` alone moves the faces inside the same
    // size, so a repaint is enough.
    if (resized) {
        updateGeometry();
    }
    update();
}

QRectF MeetingsFaceStack::contentRect() const {
    // With a slot of 24, the faces start at x 24 while the button is away and at 0 while it shows.
    const double left = moreSlotTaken_ ? 0 : moreSlot_;
    return {left, (height() - kFaceSize) / 2.0, static_cast<double>(contentWidth()), kFaceSize};
}

int MeetingsFaceStack::faceCount() const {
    return std::min(static_cast<int>(names_.size()), MeetingPeople::maxFaces);
}

std::optional<QString> MeetingsFaceStack::overflowText() const {
    const auto text = MeetingPeople::overflowText(static_cast<int>(names_.size()));
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

std::vector<int> MeetingsFaceStack::faceOffsets() const {
    std::vector<int> offsets;
    for (int index = 0; index < faceCount(); ++index) {
        // Each step is 20 - 2 = 18, so three faces sit at 0, 18 and 36 and facesWidth gives 20 + 2
        // * 18 = 56.
        offsets.push_back(index * (kFaceSize - kOverlap));
    }
    return offsets;
}

int MeetingsFaceStack::facesWidth() const {
    const int count = faceCount();
    // Without the check for zero, an empty stack would come out 20 - 18 = 2 points wide.
    return count == 0 ? 0 : kFaceSize + (count - 1) * (kFaceSize - kOverlap);
}

int MeetingsFaceStack::contentWidth() const {
    int width = facesWidth();
    if (const auto overflow = overflowText()) {
        // The gap of 4 must match the one paintEvent leaves before the text.
        width += 4 + QFontMetrics(meetingsOverflowFont()).horizontalAdvance(*overflow);
    }
    return width;
}

QSize MeetingsFaceStack::sizeHint() const {
    // Rounded up, so a fractional slot is not cut short.
    return {contentWidth() + static_cast<int>(std::ceil(moreSlot_)), kFaceSize};
}

void MeetingsFaceStack::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Only x is shifted. The vertical centring is already in `top`, so shifting y too would count
    // it twice.
    painter.translate(contentRect().left(), 0);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = !LibraryPalette::drawsLight(this);
    const auto ink = SettingsInk::of(this);
    const auto offsets = faceOffsets();
    const double top = (height() - kFaceSize) / 2.0;
    // Later faces first, so each earlier face and its ring lie over the next.
    for (int index = faceCount() - 1; index >= 0; --index) {
        const QRectF face(offsets[static_cast<std::size_t>(index)], top, kFaceSize, kFaceSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink.bgBase());
        // A disc in the background colour, 1.5 points larger on every side, leaves a gap between
        // overlapping faces.
        painter.drawEllipse(face.adjusted(-kRing, -kRing, kRing, kRing));
        MeetingsFace::paint(painter, face, names_[static_cast<std::size_t>(index)], dark);
    }
    if (const auto overflow = overflowText()) {
        painter.setPen(ink.contentMuted());
        painter.setFont(meetingsOverflowFont());
        painter.drawText(QRectF(facesWidth() + 4, 0, contentWidth(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *overflow);
    }
}

void MeetingsFaceStack::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    openPopover();
}

void MeetingsFaceStack::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    closePopover();
}

void MeetingsFaceStack::mousePressEvent(QMouseEvent* event) {
    // Clicking the faces does nothing, and does not reach the row either.
    event->accept();
}

void MeetingsFaceStack::openPopover() {
    if (popover_) {
        return;
    }
    popover_ = std::make_unique<MeetingsPeopleCard>(names_, nullptr);
    popover_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popover_->setAttribute(Qt::WA_ShowWithoutActivating);
    const QPoint below = mapToGlobal(QPoint(static_cast<int>(contentRect().center().x()), height()));
    // Taking off the card's clear margin puts its visible surface, not its widget edge, 4 points
    // below the stack.
    popover_->move(below.x() - popover_->width() / 2, below.y() + 4 - MeetingsPeopleCard::kReach);
    popover_->show();
}

void MeetingsFaceStack::closePopover() {
    popover_.reset();
}

void MeetingsFaceStack::placeSnapshotList() {
    if (!snapshotCard_) {
        return;
    }
    // Drawn over the rows around it, so it belongs to the window rather than to the small stack.
    auto* card = snapshotCard_.data();
    auto* host = window();
    // When the stack is itself the window, the card stays its child.
    if (card->parentWidget() != host && host != this) {
        card->setParent(host);
    }
    card->adjustSize();
    // Its top-trailing corner on the stack's, then 4 points right and 26 down.
    card->move(mapTo(card->parentWidget(), QPoint(width() + 4 - card->width() + MeetingsPeopleCard::kReach,
                                                  26 - MeetingsPeopleCard::kReach)));
    // Changing a widget's parent hides it, so the card is shown after the move.
    card->show();
    card->raise();
}

void MeetingsFaceStack::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeSnapshotList();
}

void MeetingsFaceStack::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeSnapshotList();
}

}  // namespace ruzovired
