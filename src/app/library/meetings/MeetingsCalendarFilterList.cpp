/*
 * Lays out, paints and operates the lines of the calendar filter's menu. It keeps no entries: they
 * are rebuilt from the filter's options and the bindings for each paint, hit test and size
 * request, and entryRects returns one rectangle per entry in the same order, so an index fits
 * both. Mouse releases and the invisible controls laid over the lines meet in activate, which
 * writes through the bindings, refreshes the trigger and then brings the list's size and controls
 * up to date. The filter is held by reference and must outlive the list.
 */
#include "library/meetings/MeetingsCalendarFilterList.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/AccessibleClickArea.h"
#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "library/meetings/CalendarDot.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

constexpr double kFilterListPadding = 6;
constexpr double kFilterListDivider = 9;  // 4 above, the line, 4 below

QFont meetingsFilterListFont() {
    return KitFonts::font(11.76);
}

// Rounding up gives whole-point rows, so lines and dividers do not drift onto fractions as they
// add up.
double meetingsFilterRowHeight() {
    return std::ceil(QFontMetricsF(meetingsFilterListFont()).height()) + 10;
}

// A divider follows "show all" and precedes "hidden". When the two are neighbours both conditions
// hold for the same index, which still yields a single divider. The first line has none, and
// testing index > 0 first keeps index - 1 in range.
bool meetingsFilterDividerBefore(const std::vector<MeetingsCalendarFilter::Entry>& list, std::size_t index) {
    using Kind = MeetingsCalendarFilter::Entry::Kind;
    return index > 0 && (list[index].kind == Kind::hidden || list[index - 1].kind == Kind::showAll);
}

void meetingsFilterLock(QPainter& painter, const QPointF& at, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse,
    // the shackle. The point passed in is the lock's left edge at the line's middle, and the body
    // below is 8 wide.
    painter.drawArc(QRectF(at.x() + 1.5, at.y() - 4.5, 5, 6), 0, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(at.x(), at.y() - 1.5, 8, 5.5), 1, 1);
    painter.restore();
}

}  // namespace

MeetingsCalendarFilterList::MeetingsCalendarFilterList(MeetingsCalendarFilter& filter,
                                                       MeetingsCalendarFilter::Bindings bindings,
                                                       QWidget* parent)
    : QWidget(parent), filter_(filter), bindings_(std::move(bindings)) {
    // Only the height varies with the entries; the margin on both sides leaves room for the card's
    // shadow.
    setFixedWidth(kWidth + 2 * kMargin);
    syncControls();
}

QString MeetingsCalendarFilterList::entryName(const MeetingsCalendarFilter::Entry& entry) {
    switch (entry.kind) {
        case MeetingsCalendarFilter::Entry::Kind::calendar:
            return QString::fromStdString(entry.option.name);
        case MeetingsCalendarFilter::Entry::Kind::showAll:
            return QString::fromUtf8(MeetingsCalendarFilter::showAllText.data(),
                                     static_cast<int>(MeetingsCalendarFilter::showAllText.size()));
        case MeetingsCalendarFilter::Entry::Kind::hidden:
            break;
    }
    return QString::fromUtf8(MeetingsCalendarFilter::hiddenText.data(),
                             static_cast<int>(MeetingsCalendarFilter::hiddenText.size()));
}

// One control per line, kept by position so the focused one stays focused when a press changes the
// lines.
void MeetingsCalendarFilterList::syncControls() {
    const auto list = entries();
    const auto rects = entryRects();
    while (controls_.size() > list.size()) {
        // Later: the control may be the one whose press is running.
        controls_.back()->hide();
        controls_.back()->deleteLater();
        controls_.pop_back();
    }
    while (controls_.size() < list.size()) {
        const std::size_t index = controls_.size();
        controls_.push_back(new AccessibleClickArea(
            {},
            [this, index] {
                // The entry is looked up when pressed rather than captured, since the line at this
                // position may have changed since the control was made. The bounds check covers a
                // position that no longer exists.
                const auto now = entries();
                if (index < now.size()) {
                    activate(now[index]);
                }
            },
            this));
    }
    // Kept controls are renamed and moved too: with no calendars, position 0 turns from "hidden"
    // into "show all" once hidden meetings are shown.
    for (std::size_t index = 0; index < list.size(); ++index) {
        controls_[index]->setName(entryName(list[index]));
        controls_[index]->setSelectedState(isChecked(list[index]));
        controls_[index]->cover(rects[index]);
    }
}

void MeetingsCalendarFilterList::focusFirstEntry() {
    if (!controls_.empty()) {
        controls_.front()->setFocus(Qt::TabFocusReason);
    }
}

std::vector<MeetingsCalendarFilter::Entry> MeetingsCalendarFilterList::entries() const {
    return MeetingsCalendarFilter::entries(filter_.options(), bindings_.showsHidden());
}

bool MeetingsCalendarFilterList::isChecked(const MeetingsCalendarFilter::Entry& entry) const {
    using Kind = MeetingsCalendarFilter::Entry::Kind;
    const bool showsHidden = bindings_.showsHidden();
    switch (entry.kind) {
        case Kind::showAll:
            // Selected ids that are no longer offered do not count, so "show all" is ticked
            // whenever no offered calendar is chosen, in step with the trigger's title.
            return !showsHidden &&
                   MeetingsCalendarFilter::chosen(filter_.options(), bindings_.selected()).empty();
        case Kind::calendar:
            return !showsHidden && bindings_.selected().contains(entry.option.id);
        case Kind::hidden:
            break;
    }
    return showsHidden;
}

// Applies a press through the bindings. The entry should come from a copy the caller holds, as
// both callers here do, because the bindings may change the options while this runs.
void MeetingsCalendarFilterList::activate(const MeetingsCalendarFilter::Entry& entry) {
    using Kind = MeetingsCalendarFilter::Entry::Kind;
    switch (entry.kind) {
        case Kind::showAll:
            bindings_.setSelected({});
            bindings_.setShowsHidden(false);
            break;
        case Kind::calendar: {
            // Picking a calendar leaves the hidden meetings. The selection is read after that
            // switch, so a change the setter makes to it is not overwritten.
            bindings_.setShowsHidden(false);
            auto selected = bindings_.selected();
            // erase returns how many ids it removed, so zero means the calendar was not chosen and
            // is added: pressing b turns {a, b} into {a}, and pressing it again restores {a, b}.
            if (!selected.erase(entry.option.id)) {
                selected.insert(entry.option.id);
            }
            bindings_.setSelected(std::move(selected));
            break;
        }
        case Kind::hidden:
            bindings_.setSelected({});
            bindings_.setShowsHidden(true);
            // Runs last, when the bindings already report the hidden state, and also when that
            // state was on before the press.
            bindings_.onShowHidden();
            break;
    }
    // A press can change the number of lines: without calendars, showing hidden meetings makes one
    // line two. The trigger's refresh may resize this list but does not touch the controls, so
    // syncControls has to follow.
    filter_.refresh();
    adjustSize();
    syncControls();
    update();
}

std::vector<QRectF> MeetingsCalendarFilterList::entryRects() const {
    const auto list = entries();
    std::vector<QRectF> rects;
    // Rectangles are in widget coordinates, shadow margin included. With rows of height h, the
    // first starts at margin + 6 and the second, after "show all" and its divider, at margin + 6 +
    // h + 9.
    double y = kMargin + kFilterListPadding;
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (meetingsFilterDividerBefore(list, index)) {
            y += kFilterListDivider;
        }
        rects.emplace_back(kMargin + kFilterListPadding, y, kWidth - 2 * kFilterListPadding,
                           meetingsFilterRowHeight());
        y += meetingsFilterRowHeight();
    }
    return rects;
}

QSize MeetingsCalendarFilterList::sizeHint() const {
    const auto rects = entryRects();
    // The last row's bottom already contains the top margin and padding, so only the lower pair is
    // added.
    const double bottom = rects.empty() ? kMargin + kFilterListPadding : rects.back().bottom();
    return {kWidth + 2 * kMargin, static_cast<int>(std::ceil(bottom + kFilterListPadding + kMargin))};
}

void MeetingsCalendarFilterList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    const QRectF card(kMargin, kMargin, kWidth, height() - 2 * kMargin);
    KitShapes::paintPopoverSurface(painter, card, 9, ink.scheme, ink.surface(), ink.border());

    const auto list = entries();
    const auto rects = entryRects();
    const auto font = meetingsFilterListFont();
    const QFontMetricsF metrics(font);
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto& entry = list[index];
        const auto& row = rects[index];
        if (meetingsFilterDividerBefore(list, index)) {
            // The 9-point gap ends at the row's top, so a line starting 5 above it leaves 4 points
            // over it and 4 under it.
            painter.fillRect(QRectF(card.left() + kFilterListPadding, row.top() - 5, row.width(), 1),
                             ink.border());
        }
        const double middle = row.center().y();
        double x = row.left() + 6;
        if (isChecked(entry)) {
            QPainterPath check;
            check.moveTo(x + 1, middle);
            check.lineTo(x + 4, middle + 3);
            check.lineTo(x + 9, middle - 3.5);
            painter.setPen(QPen(ink.content(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        }
        // The tick's column, 10 wide with a 7-point gap, is reserved on unticked lines too, so the
        // names stay aligned.
        x += 10 + 7;
        const bool isCalendar = entry.kind == MeetingsCalendarFilter::Entry::Kind::calendar;
        if (isCalendar) {
            CalendarDot::paint(painter, {x + CalendarDot::kDiameter / 2, middle},
                               CalendarDot::color(entry.option.colorHex, ink));
            x += CalendarDot::kDiameter + 7;
        }
        QString count;
        if (isCalendar) {
            count = QString::number(entry.option.count);
        }
        const auto countFont = KitFonts::monospacedDigits(11.76);
        const double countWidth = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count);
        const double lockWidth = isCalendar && entry.option.onlyMe ? 8 + 7 : 0;
        // The name gets what is left after the right padding, the count, an 8-point gap and the
        // lock. A count 20 wide with a lock takes 6 + 20 + 8 + 15 = 49 points off the space right
        // of x.
        const double nameRoom = row.right() - 6 - countWidth - 8 - lockWidth - x;
        const auto name = entryName(entry);
        const auto shown = metrics.elidedText(name, Qt::ElideRight, nameRoom);
        painter.setFont(font);
        painter.setPen(ink.content());
        painter.drawText(QRectF(x, row.top(), nameRoom, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         shown);
        // The lock follows the text as drawn, after elision, not the column's end. Its 8 points
        // and this gap of 7 were set aside in lockWidth, so even a cut name cannot push it into
        // the count.
        x += metrics.horizontalAdvance(shown) + 7;
        if (lockWidth > 0) {
            meetingsFilterLock(painter, {x, middle}, ink.contentFaint());
        }
        if (!count.isEmpty()) {
            painter.setFont(countFont);
            painter.setPen(ink.contentFaint());
            painter.drawText(QRectF(row.right() - 6 - countWidth, row.top(), countWidth, row.height()),
                             Qt::AlignVCenter | Qt::AlignRight, count);
        }
    }
}

void MeetingsCalendarFilterList::mouseReleaseEvent(QMouseEvent* event) {
    const auto list = entries();
    const auto rects = entryRects();
    // A release on a divider, the padding or the shadow margin lies in no row and changes nothing.
    // The loop returns right after activating, since the rectangles may be out of date by then.
    for (std::size_t index = 0; index < rects.size(); ++index) {
        if (rects[index].contains(event->position())) {
            activate(list[index]);
            return;
        }
    }
}

}  // namespace ruzovired
