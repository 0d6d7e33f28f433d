#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtGui/QWindow>

#include "settings/SettingsPane.h"
#include "settings/SettingsSplitWindowController.h"
#include "settings/storage/StoragePaneHost.h"

namespace ruzovired {

class LoginItemControlling;
struct RuzoviredSettings;
class LoginItemModel;
class RuzoviredSettingsStore;
class SettingsWindow;
class UserDefaults;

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
        // The Storage pane shows when a library factory is given.
        StoragePaneHost::MakeLibrary makeLibrary;
        StoragePaneHost::MakeFolderChanger makeFolderChanger;
        std::shared_ptr<HaloDelayScheduler> storageLivePoll;
        StoragePane::Environment storageEnvironment;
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

  signals:
    void paneChosen(SettingsPane pane);

  private:
    void build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange);
    void focusMoved(QWindow* window);

    Dependencies dependencies_;
    std::unique_ptr<RuzoviredSettingsStore> store_;
    std::unique_ptr<LoginItemModel> loginItem_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace ruzovired
