#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "settings/calendars/CalendarSharing.h"

class QAbstractButton;

namespace ruzovired {

// The two-segment control "Only me" / "Team" of a calendar row. It shows the value it is given and
// decides nothing: a tap reports the tapped segment's value, also when it is already the selected
// one, and the selection moves only when the owner shows a new value. Each segment has its hover
// tooltip; the selected one reads as checked to assistive tools. Main thread only; Qt ownership.
class SharingChoice final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kTrackRadius = 7;
    static constexpr double kSegmentRadius = 5;

    SharingChoice(CalendarSharing value, std::function<void(CalendarSharing)> onChange,
                  QWidget* parent = nullptr);

    void setValue(CalendarSharing value);
    CalendarSharing value() const { return value_; }
    QAbstractButton& segment(CalendarSharing sharing) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CalendarSharing value_;
    std::function<void(CalendarSharing)> onChange_;
    QAbstractButton* onlyMe_ = nullptr;
    QAbstractButton* team_ = nullptr;
};

}  // namespace ruzovired
