#pragma once

#include <functional>

#include <QtWidgets/QWidget>

namespace ruzovired {

class RuzoviredSettingsStore;
class SettingsSwitch;

// The application's own notification choices, each saved at once through the store, and the row
// that opens the desktop's notification settings. Shows the store's values again whenever they
// change. The store must outlive the pane. Main thread only; Qt ownership.
class NotificationsPane final : public QWidget {
    Q_OBJECT

  public:
    NotificationsPane(RuzoviredSettingsStore& store, std::function<void()> onOpenNotificationSettings,
                      QWidget* parent = nullptr);

    SettingsSwitch& notesReadySwitch() const { return *notesReady_; }
    SettingsSwitch& stuckSwitch() const { return *stuck_; }
    SettingsSwitch& soundsSwitch() const { return *sounds_; }
    QWidget& notificationSettingsRow() const { return *settingsRow_; }

  private:
    void showStoredValues();

    RuzoviredSettingsStore& store_;
    SettingsSwitch* notesReady_ = nullptr;
    SettingsSwitch* stuck_ = nullptr;
    SettingsSwitch* sounds_ = nullptr;
    QWidget* settingsRow_ = nullptr;
};

}  // namespace ruzovired
