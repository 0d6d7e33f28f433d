/*
 * Draws the button that filters meetings by calendar and manages the entry list it opens. What is
 * chosen is not stored here: title, dots and width are worked out from the bindings whenever they
 * are needed, so after a change refresh must run to rename, resize and repaint the trigger and an
 * open list. A click, a press key or an accessible press arrives at toggle, which builds a fresh
 * popup or hides the visible one. During a snapshot toggle does nothing, and showEvent may place a
 * child widget of the window instead.
 */
#include "library/meetings/MeetingsCalendarFilter.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "appearance/AppearanceService.h"
#include "chrome/AccessibleClickArea.h"
#include "chrome/KitFonts.h"
#include "library/meetings/CalendarDot.h"
#include "library/meetings/MeetingsAccessible.h"
#include "library/meetings/MeetingsCalendarFilterList.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

constexpr double kFilterDotSpacing = 5;
constexpr double kFilterChevron = 7;

QFont meetingsFilterFont() {
    return KitFonts::font(11.76, KitFonts::Weight::medium);
}

}  // namespace

// The "calendar." prefix keeps a calendar whose own id is "hidden" or "showAll" apart from the two
// fixed entries.
std::string MeetingsCalendarFilter::Entry::id() const {
    switch (kind) {
        case Kind::calendar:
            return "calendar." + option.id;
        case Kind::showAll:
            return "showAll";
        case Kind::hidden:
            break;
    }
    return "hidden";
}

MeetingsCalendarFilter::MeetingsCalendarFilter(std::vector<MeetingsCalendarOption> options, Bindings bindings,
                                               bool forcedOpen, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), bindings_(std::move(bindings)), forcedOpen_(forcedOpen) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    MeetingsAccessible::install();
    // This already calls the bindings for the title and the dots, so they must be callable, and
    // what they read must exist, before the filter is built.
    refresh();
}

MeetingsCalendarFilter::~MeetingsCalendarFilter() {
    // The forced list is a child of the window, not of this trigger, yet holds a reference to it,
    // so it must go first. If the window has already deleted it, the QPointer is null and the
    // delete does nothing.
    delete forcedList_.data();
}

std::vector<MeetingsCalendarFilter::Entry> MeetingsCalendarFilter::entries(
    const std::vector<MeetingsCalendarOption>& options, bool showsHidden) {
    using Kind = Entry::Kind;
    // With no calendars there is nothing to narrow, so "show all" appears only while hidden
    // meetings are shown, as the way back from them. The result holds at least the hidden entry in
    // every case.
    if (options.empty()) {
        if (showsHidden) {
            return {{Kind::showAll, {}}, {Kind::hidden, {}}};
        }
        return {{Kind::hidden, {}}};
    }
    std::vector<Entry> list{{Kind::showAll, {}}};
    for (const auto& option : options) {
        list.push_back({Kind::calendar, option});
    }
    list.push_back({Kind::hidden, {}});
    return list;
}

std::vector<MeetingsCalendarOption> MeetingsCalendarFilter::chosen(
    const std::vector<MeetingsCalendarOption>& options, const std::set<std::string>& selected) {
    std::vector<MeetingsCalendarOption> picked;
    for (const auto& option : options) {
        if (selected.contains(option.id)) {
            picked.push_back(option);
        }
    }
    return picked;
}

// Hidden meetings take precedence over a selection. Only offered calendars count: with ids a and b
// selected but only a offered, the title is a's name, and with neither offered it is "All
// calendars".
std::string MeetingsCalendarFilter::title(const std::vector<MeetingsCalendarOption>& options,
                                          const std::set<std::string>& selected, bool showsHidden) {
    if (showsHidden) {
        return std::string(hiddenText);
    }
    const auto picked = chosen(options, selected);
    if (picked.empty()) {
        return std::string(allCalendarsText);
    }
    if (picked.size() == 1) {
        return picked.front().name;
    }
    return std::to_string(picked.size()) + " calendars";
}

void MeetingsCalendarFilter::setOptions(std::vector<MeetingsCalendarOption> options) {
    if (options != options_) {
        options_ = std::move(options);
        refresh();
    }
}

std::string MeetingsCalendarFilter::currentTitle() const {
    return title(options_, bindings_.selected(), bindings_.showsHidden());
}

std::vector<QColor> MeetingsCalendarFilter::triggerDots() const {
    std::vector<QColor> dots;
    if (bindings_.showsHidden()) {
        return dots;
    }
    const auto ink = SettingsInk::of(this);
    for (const auto& option : chosen(options_, bindings_.selected())) {
        // Three dots at most keep the trigger narrow; the title still gives the full number.
        if (dots.size() == 3) {
            break;
        }
        dots.push_back(CalendarDot::color(option.colorHex, ink));
    }
    return dots;
}

MeetingsCalendarFilterList* MeetingsCalendarFilter::openList() const {
    if (forcedList_) {
        return forcedList_.data();
    }
    // A dismissed popup stays allocated until the next opening replaces it, so having one is not
    // enough: it must also be visible.
    return popup_ && popup_->isVisible() ? popup_.get() : nullptr;
}

bool MeetingsCalendarFilter::isOpen() const {
    return openList() != nullptr;
}

void MeetingsCalendarFilter::refresh() {
    setAccessibleName(QString::fromStdString("Calendar: " + currentTitle()));
    // The title and the dots decide the width, so the layout is told of the new size hint and the
    // widget resized before it repaints.
    updateGeometry();
    adjustSize();
    update();
    if (auto* list = openList()) {
        list->adjustSize();
        list->update();
    }
}

QSize MeetingsCalendarFilter::sizeHint() const {
    const QFontMetricsF metrics(meetingsFilterFont());
    const auto dots = static_cast<double>(triggerDots().size());
    // Two dots take 2 * 7 + 1 * 2 + 5 = 21 points: the discs, the gap between them and the space
    // before the title. Without dots that space goes too. The paddings and gaps here must match
    // those in paintEvent, or the chevron no longer fits.
    const double dotsWidth =
        dots > 0 ? dots * CalendarDot::kDiameter + (dots - 1) * 2 + kFilterDotSpacing : 0;
    const double width = 9 + dotsWidth + metrics.horizontalAdvance(QString::fromStdString(currentTitle())) +
                         kFilterDotSpacing + kFilterChevron + 9;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 8))};
}

void MeetingsCalendarFilter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    QPainterPath face;
    // Half a point of inset centres the 1-point outline on its pixels, so it stays sharp and is
    // not cut at the widget's edge.
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(face, ink.surface());
    painter.setPen(QPen(ink.border(), 1));
    painter.drawPath(face);
    double x = 9;
    const double middle = height() / 2.0;
    const auto dots = triggerDots();
    for (const auto& dot : dots) {
        CalendarDot::paint(painter, {x + CalendarDot::kDiameter / 2, middle}, dot);
        x += CalendarDot::kDiameter + 2;
    }
    if (!dots.empty()) {
        // The loop has already added 2 after the last dot, so only the rest of the 5-point space
        // is due: two dots end at 9 + 18 + 3 = 30, the same 9 + 21 that sizeHint reserves.
        x += kFilterDotSpacing - 2;
    }
    const auto text = QString::fromStdString(currentTitle());
    painter.setFont(meetingsFilterFont());
    painter.setPen(ink.content());
    const QFontMetricsF metrics(meetingsFilterFont());
    const double textWidth = metrics.horizontalAdvance(text);
    // One extra point of room guards the last glyph against rounding of the measured width.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    x += textWidth + kFilterDotSpacing;
    QPainterPath chevron;
    chevron.moveTo(x, middle - 1.5);
    chevron.lineTo(x + kFilterChevron / 2, middle + 2);
    chevron.lineTo(x + kFilterChevron, middle - 1.5);
    painter.setPen(QPen(ink.contentMuted(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(ring);
    }
}

void MeetingsCalendarFilter::keyPressEvent(QKeyEvent* event) {
    if (AccessibleClickArea::isPressKey(*event)) {
        toggle();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingsCalendarFilter::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void MeetingsCalendarFilter::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void MeetingsCalendarFilter::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the trigger cancels the click, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
    }
}

void MeetingsCalendarFilter::toggle() {
    if (AppearanceService::isSnapshotRendering(this)) {
        return;
    }
    if (popup_ && popup_->isVisible()) {
        popup_->hide();
        return;
    }
    // Replacing the pointer destroys the previous, hidden popup. The new one has no parent widget,
    // so this pointer is its sole owner and the trigger's colour scheme has to be handed to it
    // explicitly.
    popup_ = std::make_unique<MeetingsCalendarFilterList>(*this, bindings_);
    popup_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup_->setAttribute(Qt::WA_TranslucentBackground);
    AppearanceService::forceScheme(popup_.get(), AppearanceService::scheme(this));
    // The size must be settled before the move, because listCorner reads the list's width.
    popup_->adjustSize();
    popup_->move(mapToGlobal(listCorner(*popup_)));
    popup_->show();
    popup_->focusFirstEntry();
}

void MeetingsCalendarFilter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeForcedList();
}

// The list's card hangs 4 points below the trigger, flush with its trailing edge, so it stays
// clear of the first row's text under the trigger; the card's shadow room lies around it.
QPoint MeetingsCalendarFilter::listCorner(const QWidget& list) const {
    constexpr int margin = MeetingsCalendarFilterList::kMargin;
    // With a trigger 120 wide, the card's right edge falls at 120 - list width + margin + (list
    // width - margin) = 120. Its top lies one margin below the list's own, at height + 4.
    return {width() - list.width() + margin, height() + 4 - margin};
}

// A snapshot draws the forced-open list over the page where the popup would open, instead of a
// popup window.
void MeetingsCalendarFilter::placeForcedList() {
    // Show events can come more than once; the check on forcedList_ keeps a second list from being
    // stacked on the first.
    if (!forcedOpen_ || !AppearanceService::isSnapshotRendering(this) || forcedList_ || !window()) {
        return;
    }
    // As a child of the window the list can reach beyond the trigger's bounds, and raising it puts
    // it above its siblings.
    forcedList_ = new MeetingsCalendarFilterList(*this, bindings_, window());
    forcedList_->adjustSize();
    forcedList_->move(mapTo(window(), listCorner(*forcedList_)));
    forcedList_->raise();
    forcedList_->show();
}

}  // namespace ruzovired
