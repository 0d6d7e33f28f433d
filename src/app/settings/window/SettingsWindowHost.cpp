#include "settings/window/SettingsWindowHost.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "model/MenuBarModel.h"
#include "settings/login/LoginItemModel.h"
#include "settings/login/XdgAutostartLoginItem.h"
#include "settings/panes/NotificationsPane.h"
#include "settings/storage/ModelFolderChangerFactory.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"

namespace ruzovired {

SettingsWindowHost::SettingsWindowHost(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    if (!dependencies_.makeLoginItem) {
        dependencies_.makeLoginItem = [] {
            return std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisProcess());
        };
    }
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SettingsWindowHost::focusMoved);
}

SettingsWindowHost::~SettingsWindowHost() = default;

void SettingsWindowHost::present(MenuBarModel& model) {
    const bool first = window_ == nullptr;
    if (first && !dependencies_.makeFolderChanger) {
        dependencies_.makeFolderChanger = [&model](RuzoviredSettingsStore& store,
                                                   LibraryWindowModel& library) {
            return makeModelFolderChanger(model, store, library);
        };
    }
    presentPane(model.settingsPane(),
                [&model](const RuzoviredSettings& settings) { model.settingsDidChange(settings); });
    if (first) {
        connect(this, &SettingsWindowHost::paneChosen, this,
                [&model](SettingsPane pane) { model.setSettingsPane(std::optional(pane)); });
    }
}

void SettingsWindowHost::presentPane(std::optional<SettingsPane> pane,
                                     const std::function<void(const RuzoviredSettings&)>& onSettingsChange) {
    if (!window_) {
        build(onSettingsChange);
    }
    window_->split().showPane(pane);
    window_->bringForward();
}

void SettingsWindowHost::build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange) {
    if (dependencies_.defaults != nullptr) {
        store_ = std::make_unique<RuzoviredSettingsStore>(*dependencies_.defaults, onSettingsChange);
    } else {
        store_ = std::make_unique<RuzoviredSettingsStore>(RuzoviredSettings{});
    }
    loginItem_ = std::make_unique<LoginItemModel>(dependencies_.makeLoginItem());
    window_ = std::make_unique<SettingsWindow>();
    window_->split().setPaneView(SettingsPane::notifications,
                                 new NotificationsPane(*store_, dependencies_.openNotificationSettings));
    if (dependencies_.makeLibrary) {
        window_->split().setPaneView(
            SettingsPane::storage,
            new StoragePaneHost(*store_, dependencies_.makeLibrary, dependencies_.makeFolderChanger,
                                dependencies_.storageLivePoll, dependencies_.storageEnvironment));
    }
    connect(&window_->split(), &SettingsSplitWindow::paneChosen, this, &SettingsWindowHost::paneChosen);
}

void SettingsWindowHost::focusMoved(QWindow* window) {
    // Every window this signal names is one of ours; losing the focus to another program names none.
    if (window == nullptr) {
        return;
    }
    if (loginItem_) {
        loginItem_->refresh();
    }
    if (dependencies_.refreshGrants) {
        dependencies_.refreshGrants();
    }
}

}  // namespace ruzovired
