#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtGui/QWindow>

#include "settings/SettingsPane.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {

class LoginItemControlling;
struct RuzoviredSettings;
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
        // The Software Update pane's updater (the application's by default), version text (this
        // bundle's by default) and notices link.
        std::function<std::shared_ptr<SoftwareUpdating>()> updater;
        std::optional<std::string> versionText;
        std::function<void()> openThirdPartyNotices;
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
    // The visible calendars of the central model the window was first presented for.
    VisibleCalendarsModel* visibleCalendars() const { return visibleCalendars_.get(); }

  signals:
    void paneChosen(SettingsPane pane);

  private:
    void build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange);
    void focusMoved(QWindow* window);
    void installVisibleCalendars(MenuBarModel& model);

    Dependencies dependencies_;
    std::unique_ptr<RuzoviredSettingsStore> store_;
    std::unique_ptr<LoginItemModel> loginItem_;
    std::unique_ptr<VisibleCalendarsModel> visibleCalendars_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace ruzovired
