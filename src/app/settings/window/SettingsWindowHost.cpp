#include "settings/window/SettingsWindowHost.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "appearance/AppearanceApplier.h"
#include "auth/SignOutCopy.h"
#include "halo/glass/HaloMaterial.h"
#include "model/MenuBarModel.h"
#include "settings/login/LoginItemModel.h"
#include "settings/login/XdgAutostartLoginItem.h"
#include "settings/panes/AccountPane.h"
#include "settings/panes/AppearancePane.h"
#include "settings/panes/NotificationsPane.h"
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
    if (first) {
        fillAccountFrom(model);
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
    placeAppearanceAndAccount();
    connect(&window_->split(), &SettingsSplitWindow::paneChosen, this, &SettingsWindowHost::paneChosen);
}

void SettingsWindowHost::fillAccountFrom(MenuBarModel& model) {
    if (!dependencies_.accountInfo) {
        dependencies_.accountInfo = [&model, deviceName = AccountInfo::thisDeviceName()] {
            const auto store = model.credentialStore();
            return store ? AccountInfo::read(*store, deviceName) : AccountInfo{{}, {}, deviceName, {}, {}};
        };
    }
    if (!dependencies_.openDeviceRegistry) {
        dependencies_.openDeviceRegistry = [&model] {
            if (const auto base = model.apiBaseURL()) {
                model.openURL(SignOutCopy::registryURL(*base));
            }
        };
    }
    if (!dependencies_.signOut) {
        dependencies_.signOut = [&model] { model.requestSignOutFromMenu(); };
    }
}

void SettingsWindowHost::placeAppearanceAndAccount() {
    AppearancePane::Inputs appearance;
    appearance.reduceTransparency =
        dependencies_.reduceTransparency.value_or(HaloMaterial::reduceTransparencyOverride().value_or(false));
    appearance.systemTint = dependencies_.systemTint;
    appearance.apply =
        dependencies_.applyAppearance ? dependencies_.applyAppearance : &AppearanceApplier::apply;
    window_->split().setPaneView(SettingsPane::appearance,
                                 new AppearancePane(*store_, std::move(appearance)));

    AccountPane::Inputs account;
    account.readInfo = dependencies_.accountInfo;
    account.onOpenDeviceRegistry = dependencies_.openDeviceRegistry;
    account.onSignOut = dependencies_.signOut;
    window_->split().setPaneView(SettingsPane::account, new AccountPane(std::move(account)));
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
