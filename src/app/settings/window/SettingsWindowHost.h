#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtGui/QWindow>

#include "library/window/LibraryWindow.h"
#include "settings/SettingsPane.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {

class GlassWindowFollower;
class LoginItemControlling;
struct RuzoviredSettings;
class LoginItemModel;
class RuzoviredSettingsStore;
class SettingsWindow;
class UserDefaults;
class VisibleCalendarsModel;

// Owns the Settings window, its preference store and its login-item model for the rest of the
// process once Settings was first opened. Presenting again brings the same window forward on the
// pane asked for without moving it. Whenever one of the application's windows takes the focus, the
// login item and the permission grants are read again once. The user defaults must outlive the
// host. Main thread only.
class SettingsWindowHost final : public QObject, public SettingsSplitWindowController {
    Q_OBJECT

  public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        std::function<std::unique_ptr<LoginItemControlling>()> makeLoginItem;
        std::function<void()> refreshGrants;
        std::function<void()> openNotificationSettings;
        // The call-audio privacy settings, the web application's device registry and the licence
        // notices; each does nothing when what it opens is missing.
        std::function<void()> openCallAudioPrivacy;
        std::function<void()> openDeviceRegistry;
        std::function<void()> openThirdPartyNotices;
        // The Meetings pane's list: its model factory (nothing: a library with no store), the
        // feed's answering state and the visible calendars (nothing: none shown).
        LibraryWindow::ModelFactory makeLibrary;
        MeetingsFeedMonitor* meetingsFeed = nullptr;
        std::function<std::unique_ptr<VisibleCalendarsModel>()> makeVisibleCalendars;
    };

    explicit SettingsWindowHost(Dependencies dependencies);
    ~SettingsWindowHost() override;

    void present(MenuBarModel& model) override;
    // The same for a pane and a receiver of preference changes, with no central model.
    void presentPane(std::optional<SettingsPane> pane,
                     const std::function<void(const RuzoviredSettings&)>& onSettingsChange = {});

    SettingsWindow* window() const { return window_.get(); }
    RuzoviredSettingsStore* store() const { return store_.get(); }
    LoginItemModel* loginItem() const { return loginItem_.get(); }
    VisibleCalendarsModel* visibleCalendars() const { return calendars_.get(); }

  signals:
    void paneChosen(SettingsPane pane);

  private:
    void build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange);
    void placeMeetings();
    void focusMoved(QWindow* window);

    Dependencies dependencies_;
    std::unique_ptr<RuzoviredSettingsStore> store_;
    std::unique_ptr<LoginItemModel> loginItem_;
    std::unique_ptr<VisibleCalendarsModel> calendars_;
    std::unique_ptr<SettingsWindow> window_;
    std::unique_ptr<GlassWindowFollower> glassFollower_;
};

}  // namespace ruzovired
