#pragma once

#include <functional>

#include <QtWidgets/QWidget>

namespace ruzovired {

class SettingsButton;
class SettingsRow;
class VisibleCalendarsModel;

// The General pane's calendar row: how many of the workspace's calendars are on, following every
// change of the model, and "Choose…", which leads to the calendars. The model must outlive the
// row. Main thread only; Qt ownership.
class VisibleCalendarsRow final : public QWidget {
    Q_OBJECT

  public:
    VisibleCalendarsRow(VisibleCalendarsModel& model, std::function<void()> onOpenCalendars,
                        QWidget* parent = nullptr);

    const SettingsRow& row() const { return *row_; }
    SettingsButton& chooseButton() const { return *choose_; }

  private:
    void showState();

    VisibleCalendarsModel& model_;
    SettingsRow* row_ = nullptr;
    SettingsButton* choose_ = nullptr;
};

}  // namespace ruzovired
