#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtGui/QWindow>

#include "capture/InputDevice.h"
#include "library/window/LibraryWindow.h"
#include "settings/RuzoviredAppearance.h"
#include "settings/RuzoviredSettings.h"
#include "settings/SettingsPane.h"
#include "settings/SettingsSplitWindowController.h"
#include "settings/panes/AccountInfo.h"
#include "settings/panes/RecordingPermissions.h"
#include "settings/storage/StoragePaneHost.h"

namespace ruzovired {

class GlassWindowFollower;
class LoginItemControlling;
class LoginItemModel;
class RuzoviredSettingsStore;
class SettingsWindow;
class SoftwareUpdating;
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
        // The primary screen's Halo key when not given.
        std::function<std::optional<std::string>()> currentDisplayID;
        // Whether the session passes the global record-now chord; the General pane says where it works.
        bool recordNowChordAvailable = true;
        bool callDetectionRuns = true;
        // The grants as last read, asked again at each `showRecordingPermissions`; the central model's
        // when presented for it.
        std::function<RecordingPermissions()> recordingPermissions;
        // The sound server's inputs when not given.
        std::function<std::vector<InputDevice>()> inputDevices;
        // The Appearance pane: the applier (the application's own when empty), the snapshot's
        // reduce-transparency override (none live).
        std::function<void(RuzoviredAppearance)> applyAppearance;
        std::optional<bool> reduceTransparency;
        // The Account pane: the account as stored now (read at each showing) and the sign-out
        // request. `present` fills what is empty, the registry link included, from the central model.
        std::function<AccountInfo()> accountInfo;
        std::function<void()> signOut;
        // The web application's device registry and the licence notices; each does nothing when
        // what it opens is missing.
        std::function<void()> openDeviceRegistry;
        std::function<void()> openThirdPartyNotices;
        // The recordings library's model factory: without it the Meetings pane's list has no store
        // and there is no Storage pane. The feed's answering state and the visible calendars
        // (nothing: none shown).
        LibraryWindow::ModelFactory makeLibrary;
        MeetingsFeedMonitor* meetingsFeed = nullptr;
        std::function<std::unique_ptr<VisibleCalendarsModel>()> makeVisibleCalendars;
        // The web application's calendar integration page; `present` fills it from the central model.
        std::function<void()> openCalendarIntegration;
        // The Software Update pane's updater (the application's by default), version text (this
        // bundle's by default).
        std::function<std::shared_ptr<SoftwareUpdating>()> updater;
        std::optional<std::string> versionText;
        // The Storage pane, which shows when `makeLibrary` is given.
        StoragePaneHost::MakeFolderChanger makeFolderChanger;
        std::shared_ptr<HaloDelayScheduler> storageLivePoll;
        StoragePane::Environment storageEnvironment;
        // A fixed preference value instead of `defaults`: nothing is read or stored. The calendars
        // card's first fold, and a list of its own for the Meetings pane instead of the library.
        std::optional<RuzoviredSettings> fixedSettings;
        bool visibleCalendarsExpanded = false;
        std::function<QWidget*()> makeMeetingsList;
    };

    explicit SettingsWindowHost(Dependencies dependencies);
    ~SettingsWindowHost() override;

    void present(MenuBarModel& model) override;
    // Builds the window on the pane without showing it; the window stays the host's.
    SettingsWindow& prepare(std::optional<SettingsPane> pane);
    // The same for a pane and a receiver of preference changes, with no central model.
    void presentPane(std::optional<SettingsPane> pane,
                     const std::function<void(const RuzoviredSettings&)>& onSettingsChange = {});

    SettingsWindow* window() const { return window_.get(); }
    RuzoviredSettingsStore* store() const { return store_.get(); }
    LoginItemModel* loginItem() const { return loginItem_.get(); }
    // Hands the Recording pane the grants as they are now.
    void showRecordingPermissions();
    VisibleCalendarsModel* visibleCalendars() const { return calendars_.get(); }

  signals:
    void paneChosen(SettingsPane pane);

  private:
    void build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange);
    void fillPermissionsFrom(MenuBarModel& model);
    void fillAccountFrom(MenuBarModel& model);
    void refreshAccount();
    void fillFolderChangerFrom(MenuBarModel& model);
    void fillCalendarsFrom(MenuBarModel& model);
    void placeAppearanceAndAccount();
    void placeStorageAndSoftwareUpdate();
    void placeMeetings();
    void focusMoved(QWindow* window);
    void openPane(SettingsPane pane);

    Dependencies dependencies_;
    std::unique_ptr<RuzoviredSettingsStore> store_;
    std::unique_ptr<LoginItemModel> loginItem_;
    std::unique_ptr<VisibleCalendarsModel> calendars_;
    std::unique_ptr<SettingsWindow> window_;
    std::unique_ptr<GlassWindowFollower> glassFollower_;
};

}  // namespace ruzovired
