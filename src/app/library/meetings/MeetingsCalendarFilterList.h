#pragma once

#include <QtWidgets/QWidget>

#include "library/meetings/MeetingsCalendarFilter.h"

namespace ruzovired {

// The entry list of the calendar filter: "Show all calendars", one line per offered calendar with
// its dot, a lock when only the user sees it and its row count, then "Hidden meetings"; a check mark
// on the lines in force. Each line acts on the filter's bindings without closing the list. Main
// thread only.
class MeetingsCalendarFilterList : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 230;

    MeetingsCalendarFilterList(MeetingsCalendarFilter& filter, MeetingsCalendarFilter::Bindings bindings,
                               QWidget* parent = nullptr);

    std::vector<MeetingsCalendarFilter::Entry> entries() const;
    bool isChecked(const MeetingsCalendarFilter::Entry& entry) const;
    // Does what a click on the entry does.
    void activate(const MeetingsCalendarFilter::Entry& entry);
    // The rectangle of each entry, in order.
    std::vector<QRectF> entryRects() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    MeetingsCalendarFilter& filter_;
    MeetingsCalendarFilter::Bindings bindings_;
};

}  // namespace ruzovired
