/*
 * Gathers what a running updater needs from the Info.plist entries and the process. The feed
 * address, public key and cache folder are settled first, because the update source is built from
 * them and a failure there ends the setup by exception. Later gaps are tolerated: a copy that
 * cannot replace itself, or a missing defaults file, just leaves its field empty. Timers, clock,
 * window and executors are handed over as callables and pointers, so the updater itself names none
 * of these concrete types.
 */
#include "updates/UpdaterSetup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

#include "configuration/AppEnvironment.h"
#include "configuration/RuzoviredVersion.h"
#include "model/ThreadPerTaskExecutor.h"
#include "settings/JsonUserDefaults.h"
#include "support/QtEventLoopExecutor.h"
#include "support/SystemLog.h"
#include "updates/SignedFeedUpdateSource.h"
#include "updates/UpdateDownloader.h"
#include "updates/UpdateWindowController.h"

namespace ruzovired {

namespace {

// The timer belongs to the application object, while the callbacks hold only a QPointer, which
// turns null once the timer is deleted. Cancelling after the timer has fired, or cancelling twice,
// is therefore harmless.
UpdaterSetup::ScheduleAfter updaterTimers() {
    return [](double seconds, std::function<void()> action) -> std::function<void()> {
        QPointer<QTimer> timer(new QTimer(QCoreApplication::instance()));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            // deleteLater waits for the event loop, so the timer and this closure outlive the
            // action even though deletion is requested first.
            timer->deleteLater();
            action();
        });
        // Fractions of a millisecond are cut off: 60 s becomes 60000 ms, 0.0015 s becomes 1 ms.
        timer->start(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
        return [timer] {
            if (timer) {
                timer->stop();
                timer->deleteLater();
            }
        };
    };
}

std::string updaterEntry(const PlistDictionary& info, std::string_view key) {
    const auto* text = plistEntry<std::string>(info, key);
    return text == nullptr ? std::string() : *text;
}

}  // namespace

UpdaterSetup UpdaterSetup::production(const PlistDictionary& info, std::function<void()> requestQuit) {
    const auto environment = AppEnvironment::from(info);
    const auto key = UpdatePublicKey::fromInfoPlist(info);
    const auto folder = UpdateDownloader::defaultFolder();
    if (!folder) {
        throw std::runtime_error("the updates cache folder could not be resolved");
    }
    const std::string build = updaterEntry(info, InfoPlistKey::bundleVersion);

    UpdaterSetup setup;
    setup.source = std::make_shared<SignedFeedUpdateSource>(environment.appcastURL(), key, build, *folder);
    const auto detection = FolderInstall::detect(FolderInstall::runningExecutable());
    if (const auto* install = std::get_if<FolderInstall>(&detection)) {
        setup.installation = *install;
    } else {
        SystemLog("updates").info("updates: this copy can't update itself: " +
                                  std::get<FolderInstall::NotReplaceable>(detection).reason);
    }
    setup.bundleIdentifier = environment.bundleIdentifier();
    // Without a display version the user sees the plain build number.
    setup.runningDisplay = RuzoviredVersion::bundleDisplay(&info).value_or(build);
    const auto* automatic = plistEntry<bool>(info, InfoPlistKey::updateAutomaticChecks);
    // A missing entry counts as off, so scheduled checks need an explicit true.
    setup.automaticChecks = automatic != nullptr && *automatic;
    if (const auto file = JsonUserDefaults::standardFile()) {
        setup.defaults = std::make_shared<JsonUserDefaults>(*file);
    }
    setup.mainExecutor = &QtEventLoopExecutor::main();
    setup.worker = std::make_shared<ThreadPerTaskExecutor>();
    setup.scheduleAfter = updaterTimers();
    setup.now = [] { return std::chrono::system_clock::now(); };
    setup.showWindow = [](const UpdateWindowContent& content, UpdateWindowActions actions) {
        UpdateWindowController::shared().show(content, std::move(actions));
    };
    setup.requestQuit = std::move(requestQuit);
    return setup;
}

}  // namespace ruzovired
