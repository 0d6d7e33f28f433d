#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "library/meetings/MeetingsCalendarFilter.h"

namespace ruzovired {

class AccessibleClickArea;

// The entry list of the calendar filter: "Show all calendars", one line per offered calendar with
// its dot, a lock when only the user sees it and its row count, then "Hidden meetings"; a check mark
// on the lines in force. Each line acts on the filter's bindings without closing the list. Each line
// is reached with Tab and reads as a button named after its text, selected while its mark shows. Main
// thread only.
class MeetingsCalendarFilterList : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 230;
    // The clear room around the card that its shadow falls in.
    static constexpr int kMargin = 10;

    MeetingsCalendarFilterList(MeetingsCalendarFilter& filter, MeetingsCalendarFilter::Bindings bindings,
                               QWidget* parent = nullptr);

    std::vector<MeetingsCalendarFilter::Entry> entries() const;
    bool isChecked(const MeetingsCalendarFilter::Entry& entry) const;
    // Does what a click on the entry does.
    void activate(const MeetingsCalendarFilter::Entry& entry);
    // The rectangle of each entry, in order.
    std::vector<QRectF> entryRects() const;
    // The keyboard's and screen readers' way to each entry, in order.
    const std::vector<AccessibleClickArea*>& entryControls() const { return controls_; }
    void focusFirstEntry();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void syncControls();
    static QString entryName(const MeetingsCalendarFilter::Entry& entry);

    MeetingsCalendarFilter& filter_;
    MeetingsCalendarFilter::Bindings bindings_;
    std::vector<AccessibleClickArea*> controls_;
};

}  // namespace ruzovired
