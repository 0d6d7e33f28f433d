#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtWidgets/QWidget>

class QLabel;

namespace ruzovired {

class LoginItemModel;
class RuzoviredSettingsStore;
class SettingsRow;
class SettingsPopUpButton;
class SettingsSwitch;
class VisibleCalendarsModel;
class VisibleCalendarsRow;

// Start at login with its error line, the record-now chord (and, in a session that passes no
// global key, that it works only in the status menu), the way to the meetings, the Halo's place,
// elapsed time and screen-share hiding, and the calendar row. Every choice is saved
// at once through the store or the login-item model; the pane follows both and re-reads the login
// item each time it comes on screen. The store, the login-item model and the calendars model (when
// given) must outlive the pane. Main thread only; Qt ownership.
class GeneralPane final : public QWidget {
    Q_OBJECT

  public:
    using DisplayKey = std::function<std::optional<std::string>()>;

    GeneralPane(RuzoviredSettingsStore& store, LoginItemModel& loginItem,
                std::function<void()> onOpenMeetings, VisibleCalendarsModel* visibleCalendars,
                std::function<void()> onOpenCalendars, bool recordNowChordAvailable,
                DisplayKey currentDisplayID = &GeneralPane::primaryDisplayID, QWidget* parent = nullptr);

    // The Halo's key for the primary screen; none without a screen or a name for it.
    static std::optional<std::string> primaryDisplayID();

    SettingsSwitch& loginSwitch() const { return *login_; }
    QLabel& loginErrorLine() const { return *loginError_; }
    SettingsRow& recordNowRow() const { return *recordNowRow_; }
    QWidget& meetingsRow() const { return *meetingsRow_; }
    SettingsPopUpButton& positionControl() const { return *position_; }
    SettingsSwitch& elapsedSwitch() const { return *elapsed_; }
    SettingsSwitch& hideWhileSharingSwitch() const { return *hideWhileSharing_; }
    // The row over the calendars model; none without one.
    VisibleCalendarsRow* calendarsRow() const { return calendarsRow_; }
    QWidget& calendarGroup() const { return *calendarGroup_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeLoginBlock();
    QWidget* makeHaloGroup();
    QWidget* makeCalendarGroup(VisibleCalendarsModel* visibleCalendars,
                               std::function<void()> onOpenCalendars);
    void showStoredValues();
    void showLoginItem();

    RuzoviredSettingsStore& store_;
    LoginItemModel& loginItem_;
    DisplayKey currentDisplayID_;
    SettingsSwitch* login_ = nullptr;
    QLabel* loginError_ = nullptr;
    SettingsRow* recordNowRow_ = nullptr;
    QWidget* meetingsRow_ = nullptr;
    SettingsPopUpButton* position_ = nullptr;
    SettingsSwitch* elapsed_ = nullptr;
    SettingsSwitch* hideWhileSharing_ = nullptr;
    VisibleCalendarsRow* calendarsRow_ = nullptr;
    QWidget* calendarGroup_ = nullptr;
};

}  // namespace ruzovired
