/*
 * Assembles the hooks through which the Settings window and its library model reach the menu bar
 * model. Most are closures over a QPointer, which turns null when the model is destroyed, so each
 * checks it when called and then does nothing or returns an empty result. production fills the
 * window's dependencies and defers library until a library model is requested. The rest locates
 * the notices file from the running program's folder.
 */
#include "settings/window/SettingsHostWiring.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "auth/PairingIdentity.h"
#include "auth/SignOutCopy.h"
#include "library/MeetingsList.h"
#include "library/marks/CompanyMarkCache.h"
#include "library/model/LibraryStoreAccess.h"
#include "meetings/hidden/MeetingHiding.h"
#include "menubar/HotKeyRegistrar.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/classification/AdhocClassification.h"
#include "model/notices/DesktopNotices.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/services/ServerStack.h"
#include "model/uploads/UploadRetry.h"
#include "settings/login/XdgAutostartLoginItem.h"
#include "support/SystemSleeper.h"

namespace ruzovired {
namespace {

constexpr const char* kThirdPartyNoticesName = "THIRD-PARTY-NOTICES.txt";

std::optional<std::filesystem::path> settingsProgramFolder() {
    // On Linux this link names the running executable, so /usr/bin/app gives /usr/bin whatever the
    // working directory is. The error code overload reports failure without throwing.
    std::error_code failed;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return std::nullopt;
    }
    return executable.parent_path();
}

void settingsWiringLinks(SettingsWindowHost::Dependencies& deps, const QPointer<MenuBarModel>& model) {
    deps.openNotificationSettings = [model] {
        if (model && model->notificationSettings()) {
            (void)model->notificationSettings()->launch();
        }
    };
    deps.openDeviceRegistry = [model] {
        if (model && model->env()) {
            model->openURL(SignOutCopy::registryURL(model->env()->apiBaseURL()).string());
        }
    };
    deps.openThirdPartyNotices = [model] {
        const auto folder = settingsProgramFolder();
        const auto notices = folder ? SettingsHostWiring::thirdPartyNotices(*folder) : std::nullopt;
        if (model && notices) {
            model->openURL(
                QUrl::fromLocalFile(QString::fromStdString(notices->string())).toString().toStdString());
        }
    };
}

}  // namespace

SettingsWindowHost::Dependencies SettingsHostWiring::production(MenuBarModel& model,
                                                                std::shared_ptr<UserDefaults> defaults,
                                                                const HotKeyRegistrar& hotKeys) {
    const QPointer<MenuBarModel> weak(&model);
    SettingsWindowHost::Dependencies deps;
    // A plain pointer: the shared pointer captured by makeLibrary below keeps the defaults alive
    // for as long as that closure or a copy of it exists.
    deps.defaults = defaults.get();
    // Read once here, so a later change in the hot key's availability does not reach these
    // dependencies.
    deps.recordNowChordAvailable = hotKeys.isAvailable();
    deps.makeLoginItem = [] {
        return std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::forThisProcess());
    };
    deps.refreshGrants = [weak] {
        if (weak) {
            weak->refreshPermissionGrants();
        }
    };
    settingsWiringLinks(deps, weak);
    // If the model has gone by the time the library is requested, the library model is built from
    // default dependencies, with none of the hooks below.
    deps.makeLibrary = [weak, defaults] {
        return std::make_unique<LibraryWindowModel>(weak ? library(*weak, defaults)
                                                         : LibraryWindowModel::Dependencies{});
    };
    // Stored as an address without the closures' check, so the feed must outlive every use of it.
    deps.meetingsFeed = &model.flowMap().meetingsFeed();
    return deps;
}

LibraryWindowModel::Dependencies SettingsHostWiring::library(MenuBarModel& model,
                                                             std::shared_ptr<UserDefaults> defaults) {
    const QPointer<MenuBarModel> weak(&model);
    LibraryWindowModel::Dependencies deps;
    // Without defaults the folder resolver and the store opener keep their default values, while
    // the other hooks are still set.
    if (defaults) {
        deps.resolveFolder = LibraryStoreAccess::liveResolver(defaults);
        deps.openStore = LibraryStoreAccess::liveOpener(defaults);
    }
    deps.uploadRetrier = [weak](const Uuid& id, std::function<void(std::optional<std::string>)> done) {
        if (weak) {
            weak->flowMap().uploadRetry().retry(id, std::move(done));
        }
    };
    deps.adhocCanceller = [weak](const std::string& externalId) {
        if (weak)
            weak->flowMap().adhocClassification().retireMeetingOfDeletedRecording(externalId, {});
    };
    deps.openInOrvik = [weak](const std::string& meetingId,
                              std::function<void(const std::string& url)> notOpened) {
        if (weak) {
            weak->flowMap().desktopNotices().openWebApp(MeetingsList::orvikPath(meetingId),
                                                        std::move(notOpened));
        }
    };
    deps.markCache = CompanyMarkCache::shared();
    deps.refreshSleeper = std::make_shared<SystemSleeper>();
    // The client is fetched from the server stack at each call, not captured here; null means the
    // model is gone.
    deps.meetingHider = [weak]() -> std::shared_ptr<const MeetingHiding> {
        return weak ? weak->flowMap().serverStack().meetingHideClient() : nullptr;
    };
    // The identity is read from the credential store at each call, so a changed pairing shows up
    // without rewiring. No model or no store gives no id.
    deps.selfUserId = [weak]() -> std::optional<std::string> {
        if (!weak || !weak->credentialStore()) {
            return std::nullopt;
        }
        return PairingIdentity::current(*weak->credentialStore()).userId;
    };
    return deps;
}

std::optional<std::filesystem::path> SettingsHostWiring::thirdPartyNotices(
    const std::filesystem::path& programFolder) {
    // Order matters: a file beside the program wins over the one in the share tree. For /usr/bin
    // the second candidate starts with /usr/bin/../share, and it is returned in that form, not
    // normalised.
    for (const auto& candidate :
         {programFolder / kThirdPartyNoticesName,
          programFolder / ".." / "share" / "orvik-ruzovired" / kThirdPartyNoticesName}) {
        // With an error code the check does not throw; a missing or unreadable candidate counts as
        // no file and the search moves on.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
