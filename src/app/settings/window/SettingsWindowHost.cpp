/*
 * Builds a settings window on first use, fills its panes from a set of replaceable functions, and
 * keeps the window for later showings. `present` fills the empty functions from the central model,
 * then `presentPane` builds the window if there is none, selects the pane and raises it; `prepare`
 * stops short of raising. The filling has to come before `build`, which hands the functions to the
 * panes. Pane choices travel out through `paneChosen` to the model, while model and focus changes
 * come back as refreshes of the grants, the account and the login item.
 */
#include "settings/window/SettingsWindowHost.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "appearance/AppearanceApplier.h"
#include "auth/SignOutCopy.h"
#include "calendars/CalendarSelecting.h"
#include "capture/pulse/PulseInputDevices.h"
#include "configuration/RuzoviredVersion.h"
#include "configuration/UpdateChannel.h"
#include "halo/glass/GlassWindowFollower.h"
#include "halo/glass/HaloMaterial.h"
#include "library/model/LibraryWindowModel.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/account/SignOutFlow.h"
#include "model/notices/DesktopNotices.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/services/ServerStack.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/login/LoginItemModel.h"
#include "settings/login/XdgAutostartLoginItem.h"
#include "settings/panes/AccountPane.h"
#include "settings/panes/AppearancePane.h"
#include "settings/panes/GeneralPane.h"
#include "settings/panes/NotificationsPane.h"
#include "settings/panes/RecordingPane.h"
#include "settings/panes/SoftwareUpdatePane.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "support/SkippedHookLog.h"
#include "updates/Updater.h"

namespace ruzovired {

// A function the caller supplied wins over the default here. `build` calls `makeLoginItem` without
// checking it, so it must be set once the constructor returns.
SettingsWindowHost::SettingsWindowHost(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    if (!dependencies_.makeLoginItem) {
        dependencies_.makeLoginItem = [] {
            return std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisProcess());
        };
    }
    if (!dependencies_.inputDevices) {
        // One connection to the sound server, made when the Recording pane first shows.
        dependencies_.inputDevices = [devices = std::shared_ptr<PulseInputDevices>()]() mutable {
            // The connection is kept in the closure, which is why the lambda is mutable. A copy of
            // the function taken before its first call starts with a null pointer and connects for
            // itself.
            if (!devices) {
                devices = std::make_shared<PulseInputDevices>();
            }
            return devices->inputDevices();
        };
    }
    // The application object must exist before a host is made, since it is the sender here.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SettingsWindowHost::focusMoved);
}

// Defined here because the header only forward-declares most of the types the unique pointers
// hold. Members go in reverse order, so the window is destroyed before the calendars, login item
// and store its panes were given.
SettingsWindowHost::~SettingsWindowHost() = default;

// Most of the functions and connections made here hold the model by reference, so it must live as
// long as they can run. If `prepare` or `presentPane` already built the window, nothing is filled
// or connected from the model.
void SettingsWindowHost::present(MenuBarModel& model) {
    // Read before `presentPane`, which leaves `window_` set.
    const bool first = window_ == nullptr;
    if (first) {
        fillPermissionsFrom(model);
        fillAccountFrom(model);
        fillCalendarsFrom(model);
        fillFolderChangerFrom(model);
    }
    presentPane(model.settingsPane(),
                [&model](const RuzoviredSettings& settings) { model.settingsDidChange(settings); });
    if (first) {
        // Connected on the first showing alone; repeating it would add a connection each time, and
        // one choice would then set the model's pane several times.
        connect(this, &SettingsWindowHost::paneChosen, this,
                [&model](SettingsPane pane) { model.setSettingsPane(std::optional(pane)); });
    }
}

void SettingsWindowHost::fillPermissionsFrom(MenuBarModel& model) {
    // A caller with its own source also goes without the change connections below, and has to call
    // `showRecordingPermissions` itself when a grant changes.
    if (dependencies_.recordingPermissions) {
        return;
    }
    dependencies_.recordingPermissions = [&model] {
        // The three flags are values as of this call, so a later change needs a fresh call; the
        // three actions look up their flow when they run.
        return RecordingPermissions{model.microphoneGranted(),
                                    model.systemAudioGranted(),
                                    model.notificationsGranted(),
                                    [&model] { model.flowMap().permissionGrants().grantMicrophone(); },
                                    [&model] { model.flowMap().permissionGrants().grantSystemAudio(true); },
                                    [&model] { model.flowMap().desktopNotices().grant(); }};
    };
    for (const auto changed :
         {&MenuBarModel::microphoneGrantedChanged, &MenuBarModel::systemAudioGrantedChanged,
          &MenuBarModel::notificationsGrantedChanged}) {
        connect(&model, changed, this, &SettingsWindowHost::showRecordingPermissions);
    }
}

void SettingsWindowHost::fillFolderChangerFrom(MenuBarModel& model) {
    if (!dependencies_.makeFolderChanger) {
        dependencies_.makeFolderChanger = [&model](RuzoviredSettingsStore& store,
                                                   LibraryWindowModel& library) {
            return model.flowMap().recordingsFolderFlow().makeChanger(store, library);
        };
    }
}

// The live calendars model over the central model's client, and its link to the web application.
void SettingsWindowHost::fillCalendarsFrom(MenuBarModel& model) {
    // The guarded pointer turns null when the model is destroyed, so the calendar functions then
    // yield no client and open no page.
    QPointer<MenuBarModel> central(&model);
    if (!dependencies_.makeVisibleCalendars) {
        dependencies_.makeVisibleCalendars = [central] {
            return std::make_unique<VisibleCalendarsModel>(
                [central]() -> std::shared_ptr<const CalendarSelecting> {
                    return central ? central->flowMap().serverStack().calendarSelectionsClient() : nullptr;
                });
        };
    }
    if (!dependencies_.openCalendarIntegration) {
        dependencies_.openCalendarIntegration = [central] {
            if (!central) {
                return;
            }
            if (const auto base = central->apiBaseURL()) {
                central->openURL(VisibleCalendarsCard::integrationsURL(*base).string());
            }
        };
    }
}

void SettingsWindowHost::presentPane(std::optional<SettingsPane> pane,
                                     const std::function<void(const RuzoviredSettings&)>& onSettingsChange) {
    // The receiver of preference changes is taken up only when the window is built; one passed on
    // a later call is ignored.
    if (!window_) {
        build(onSettingsChange);
    }
    window_->split().showPane(pane);
    window_->bringForward();
}

SettingsWindow& SettingsWindowHost::prepare(std::optional<SettingsPane> pane) {
    if (!window_) {
        // An empty receiver: preference changes in a window built this way are reported to nobody.
        build({});
    }
    window_->split().showPane(pane);
    return *window_;
}

void SettingsWindowHost::build(const std::function<void(const RuzoviredSettings&)>& onSettingsChange) {
    // Fixed settings win even when `defaults` is also given. With neither, the store starts from
    // default-constructed settings. Only the store over `defaults` gets the change receiver.
    if (dependencies_.fixedSettings) {
        store_ = std::make_unique<RuzoviredSettingsStore>(*dependencies_.fixedSettings);
    } else if (dependencies_.defaults != nullptr) {
        store_ = std::make_unique<RuzoviredSettingsStore>(*dependencies_.defaults, onSettingsChange);
    } else {
        store_ = std::make_unique<RuzoviredSettingsStore>(RuzoviredSettings{});
    }
    // Made before the window, so a non-null `window_` implies a login item, which `focusMoved`
    // relies on.
    loginItem_ = std::make_unique<LoginItemModel>(dependencies_.makeLoginItem());
    window_ = std::make_unique<SettingsWindow>();
    window_->split().followStore(*store_);
    glassFollower_ = std::make_unique<GlassWindowFollower>(window_.get());
    // Has to run before the General pane is made, as it sets `calendars_`, which that pane takes
    // as a plain pointer.
    placeMeetings();
    window_->split().setPaneView(SettingsPane::notifications,
                                 new NotificationsPane(*store_, dependencies_.openNotificationSettings));
    const auto openMeetings = [this] { openPane(SettingsPane::meetings); };
    const GeneralPane::DisplayKey displayKey = dependencies_.currentDisplayID
                                                   ? dependencies_.currentDisplayID
                                                   : GeneralPane::DisplayKey(&GeneralPane::primaryDisplayID);
    window_->split().setPaneView(
        SettingsPane::general,
        new GeneralPane(*store_, *loginItem_, openMeetings, calendars_.get(), openMeetings,
                        dependencies_.recordNowChordAvailable, displayKey));
    // The pane starts with the grants read now, or with default ones when there is no source;
    // later values arrive through `showRecordingPermissions`.
    window_->split().setPaneView(
        SettingsPane::recording,
        new RecordingPane(*store_, dependencies_.callDetectionRuns,
                          dependencies_.recordingPermissions ? dependencies_.recordingPermissions()
                                                             : RecordingPermissions{},
                          dependencies_.inputDevices));
    placeAppearanceAndAccount();
    placeStorageAndSoftwareUpdate();
    // Relays the split window's signal as the host's own, so listeners need to know only the host.
    connect(&window_->split(), &SettingsSplitWindow::paneChosen, this, &SettingsWindowHost::paneChosen);
}

void SettingsWindowHost::placeStorageAndSoftwareUpdate() {
    if (dependencies_.makeLibrary) {
        window_->split().setPaneView(
            SettingsPane::storage,
            new StoragePaneHost(*store_, dependencies_.makeLibrary, dependencies_.makeFolderChanger,
                                dependencies_.storageLivePoll, dependencies_.storageEnvironment));
    }
    const auto info = Updater::bundleInfo();
    SoftwareUpdatePane::Inputs updates;
    updates.versionText =
        SoftwareUpdatePane::versionOf(dependencies_.versionText, RuzoviredVersion::bundleDisplay(&info));
    // Handed over as a function, so the shared updater is fetched when the pane asks for it.
    updates.updater = dependencies_.updater
                          ? dependencies_.updater
                          : []() -> std::shared_ptr<SoftwareUpdating> { return Updater::shared(); };
    updates.isTestBuild = UpdateChannel::isTestBuild(&info);
    updates.onOpenThirdPartyNotices = dependencies_.openThirdPartyNotices;
    window_->split().setPaneView(SettingsPane::softwareUpdate,
                                 new SoftwareUpdatePane(*store_, std::move(updates)));
}

void SettingsWindowHost::showRecordingPermissions() {
    // Without a window, or with no Recording pane in it, the cast result is null and the call does
    // nothing; the next build reads the grants anyway.
    auto* pane =
        window_ ? qobject_cast<RecordingPane*>(window_->split().paneView(SettingsPane::recording)) : nullptr;
    if (pane != nullptr && dependencies_.recordingPermissions) {
        pane->setPermissions(dependencies_.recordingPermissions());
    }
}

// A pane's own request, as if chosen in the sidebar: the model follows.
void SettingsWindowHost::openPane(SettingsPane pane) {
    // Needs a built window; the requests come from the General pane, which exists only inside one.
    window_->split().showPane(pane);
    emit paneChosen(pane);
}

// The account is read again whenever the computer is paired or signed out, so an open pane follows.
void SettingsWindowHost::fillAccountFrom(MenuBarModel& model) {
    // Connected even when the caller supplies `accountInfo`, so its own source is read again on
    // pairing changes too.
    connect(&model, &MenuBarModel::isPairedChanged, this, &SettingsWindowHost::refreshAccount);
    if (!dependencies_.accountInfo) {
        // The device name is read once, here; the credential store is asked for on each call.
        // Without a store, the account carries the device name and nothing else.
        dependencies_.accountInfo = [&model, deviceName = AccountInfo::thisDeviceName()] {
            const auto store = model.credentialStore();
            return store ? AccountInfo::read(*store, deviceName) : AccountInfo{{}, {}, deviceName, {}, {}};
        };
    }
    if (!dependencies_.openDeviceRegistry) {
        dependencies_.openDeviceRegistry = [&model] {
            if (const auto base = model.apiBaseURL()) {
                model.openURL(SignOutCopy::registryURL(*base).string());
            }
        };
    }
    if (!dependencies_.signOut) {
        dependencies_.signOut = [&model] { model.flowMap().signOut().requestFromMenu(); };
    }
}

void SettingsWindowHost::refreshAccount() {
    // Pairing can change between the connection in `fillAccountFrom` and the build that follows
    // it.
    if (!window_)
        return;
    if (auto* pane = qobject_cast<AccountPane*>(window_->split().paneView(SettingsPane::account)))
        pane->refresh();
}

void SettingsWindowHost::placeAppearanceAndAccount() {
    AppearancePane::Inputs appearance;
    // The caller's value comes first, then the process-wide override, then false: unset here with
    // an override of true gives true.
    appearance.reduceTransparency =
        dependencies_.reduceTransparency.value_or(HaloMaterial::reduceTransparencyOverride().value_or(false));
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

void SettingsWindowHost::placeMeetings() {
    // Without a factory `calendars_` stays null, and the panes receive that null pointer.
    if (dependencies_.makeVisibleCalendars) {
        calendars_ = dependencies_.makeVisibleCalendars();
    }
    // The stand-by factory makes a model with empty dependencies, so the Meetings pane can be
    // built without a library.
    const LibraryWindow::ModelFactory makeLibrary =
        dependencies_.makeLibrary ? dependencies_.makeLibrary : [] {
            return std::make_unique<LibraryWindowModel>(LibraryWindowModel::Dependencies{});
        };
    window_->split().setPaneView(
        SettingsPane::meetings, dependencies_.makeMeetingsList
                                    ? dependencies_.makeMeetingsList()
                                    : new LibraryWindow(makeLibrary, true, LibraryWindow::Style::meetingsList,
                                                        LibraryWindow::MeetingsSources{
                                                            dependencies_.meetingsFeed, calendars_.get()}));
    window_->split().setVisibleCalendars(calendars_.get(), dependencies_.visibleCalendarsExpanded,
                                         dependencies_.openCalendarIntegration);
}

void SettingsWindowHost::focusMoved(QWindow* window) {
    // Every window this signal names is one of ours; losing the focus to another program names none.
    // Until Settings was first opened there is nothing to refresh for.
    if (window == nullptr || !window_) {
        return;
    }
    loginItem_->refresh();
    // Checked first because calling an empty `std::function` throws; the login item above is
    // refreshed either way.
    if (hookInstalledOrLogged(dependencies_.refreshGrants, "refreshing the grants on focus")) {
        dependencies_.refreshGrants();
    }
}

}  // namespace ruzovired
