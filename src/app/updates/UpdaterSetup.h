#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "configuration/InfoPlist.h"
#include "settings/UserDefaults.h"
#include "support/Executor.h"
#include "updates/FolderInstall.h"
#include "updates/UpdateSource.h"
#include "updates/UpdateWindowActions.h"
#include "updates/UpdateWindowContent.h"

namespace ruzovired {

// Everything an `Updater` is built from. `production` reads it from the bundle's Info.plist and the
// process; tests give their own. The main executor must outlive the updater.
struct UpdaterSetup {
    // Runs the action once after that many seconds on the main thread; the returned call cancels it.
    using ScheduleAfter = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    using Now = std::function<std::chrono::system_clock::time_point()>;

    std::shared_ptr<UpdateSource> source;
    // Nothing when this installation cannot replace itself.
    std::optional<FolderInstall> installation;
    std::string bundleIdentifier;
    // How the running build names itself to the user, as in "you have <display>".
    std::string runningDisplay;
    // ORVIKUpdateAutomaticChecks: whether scheduled checks run at all.
    bool automaticChecks = false;
    // Where the automatic-install flag and the last check date are kept; nothing keeps them in memory.
    std::shared_ptr<UserDefaults> defaults;
    Executor* mainExecutor = nullptr;
    // Where checks, downloads and installs run.
    std::shared_ptr<Executor> worker;
    ScheduleAfter scheduleAfter;
    Now now;
    // Shows the Software Update window (or brings it up again with new content).
    std::function<void(const UpdateWindowContent&, UpdateWindowActions)> showWindow;
    // The application's one quit; the relaunch follows the end of the event loop.
    std::function<void()> requestQuit;

    // The setup of this process from its Info.plist: throws AppEnvironment::LoadError,
    // UpdatePublicKeyError, or std::runtime_error when the updates cache folder can't be resolved.
    static UpdaterSetup production(const PlistDictionary& info, std::function<void()> requestQuit);
};

}  // namespace ruzovired
