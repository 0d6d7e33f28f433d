/*
 * Ties process-wide events (URLs, quit, sleep and wake) to hooks that can arrive later and be
 * replaced. Its callbacks look a hook up when they run, not when they are set up, so start may
 * come before setHooks. URLs and a bring-forward request are parked until a handler exists, while
 * a missing quit, sleep or wake hook is logged and its step skipped. A quit from a signal and one
 * from the application go through the same coordinator, which start creates.
 */
#include "launch/ApplicationShell.h"

#include <QMetaObject>
#include <QTimer>

#include "launch/InstanceServer.h"
#include "launch/LogindShutdownInhibitor.h"
#include "launch/LogindSleepInhibitor.h"
#include "launch/OpenURLHandling.h"
#include "launch/QuitCoordinator.h"
#include "launch/SignalQuitRequest.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

ApplicationShell::ApplicationShell(std::optional<InstanceElection> election,
                                   std::vector<std::string> launchURLs, QObject* parent)
    : QObject(parent), election_(std::move(election)), waitingURLs_(std::move(launchURLs)) {}

ApplicationShell::~ApplicationShell() = default;

void ApplicationShell::start() {
    // Only the holder of the instance lock listens, and that role comes with a socket path, so the
    // optional can be dereferenced below.
    if (election_ && election_->role() == InstanceElection::Role::first) {
        instanceServer_ = std::make_unique<InstanceServer>(
            [this](std::vector<std::string> urls) { received(std::move(urls)); });
        instanceServer_->listen(*election_->socketPath());
    }
    QuitSequence sequence;
    sequence.finishFolderMove = [this] { return holdShutdownWhileMoving(); };
    sequence.settlePendingAutoStop = [this] {
        if (hookInstalledOrLogged(hooks_.settlePendingAutoStop, "settling an auto-stop at quit"))
            hooks_.settlePendingAutoStop();
    };
    sequence.stopRecording = [this] {
        return hookInstalledOrLogged(hooks_.stopRecordingRequested, "stopping the recording at quit")
                   ? hooks_.stopRecordingRequested()
                   : QuitSequence::Wait{};
    };
    sequence.hasForegroundTransfers = &QuitSequence::productionHasForegroundTransfers;
    sequence.handoff = QuitSequence::productionHandoff();
    quit_ = std::make_unique<QuitCoordinator>(std::move(sequence));
    signals_ = std::make_unique<SignalQuitRequest>([this] { requestQuit(); });
    QTimer::singleShot(0, this, &ApplicationShell::deliverWaitingURLs);
}

// A shutdown would cut the move in half: logind holds it off until the process ends. A move that
// outlives the wait's limit is stuck, not slow; holding the machine for it would hold it for good.
QuitSequence::Wait ApplicationShell::holdShutdownWhileMoving() {
    if (!hookInstalledOrLogged(hooks_.finishFolderMove, "waiting for a folder move at quit"))
        return {};
    auto moved = hooks_.finishFolderMove();
    if (!moved)
        return {};
    shutdown_ = std::make_unique<LogindShutdownInhibitor>();
    shutdown_->hold(QStringLiteral("Finishing moving the recordings to their new folder"));
    // The quit's thread runs the wait; the shell outlives it (the coordinator joins it).
    return [this, moved = std::move(moved)] {
        // False means the wait hit its limit. The reset is queued because this runs on the quit's
        // thread, while shutdown_ belongs to the main thread; after true the inhibitor stays held.
        if (!moved())
            QMetaObject::invokeMethod(
                this, [this] { shutdown_.reset(); }, Qt::QueuedConnection);
    };
}

void ApplicationShell::watchSleep() {
    if (sleep_)
        return;
    sleep_ = std::make_unique<LogindSleepInhibitor>(LogindSleepInhibitor::Callbacks{
        [this] {
            if (hookInstalledOrLogged(hooks_.willSleep, "the model's sleep step"))
                hooks_.willSleep();
        },
        [this] {
            if (hookInstalledOrLogged(hooks_.didWake, "the model's wake step"))
                hooks_.didWake();
        }});
    sleep_->start();
}

void ApplicationShell::setHooks(ShellHooks hooks) {
    hooks_ = std::move(hooks);
    QTimer::singleShot(0, this, &ApplicationShell::deliverWaitingURLs);
}

void ApplicationShell::requestQuit() {
    if (quit_) {
        quit_->requestQuit();
    }
}

void ApplicationShell::received(std::vector<std::string> urls) {
    // An empty list is a launch with nothing to open; several of them before a hook exists
    // collapse into one bring-forward.
    broughtForwardWaiting_ = broughtForwardWaiting_ || urls.empty();
    waitingURLs_.insert(waitingURLs_.end(), std::make_move_iterator(urls.begin()),
                        std::make_move_iterator(urls.end()));
    deliverWaitingURLs();
}

void ApplicationShell::deliverWaitingURLs() {
    if (broughtForwardWaiting_ && hooks_.bringForward) {
        // Cleared before the call, so a nested delivery does not run the hook again for the same
        // request.
        broughtForwardWaiting_ = false;
        hooks_.bringForward();
    }
    if (hooks_.openURLs == nullptr) {
        return;
    }
    // The queue is emptied before the first handler call: URLs that arrive while one is being
    // handled go into a fresh vector, so this loop's iterators stay valid and a nested delivery
    // does not repeat a URL.
    const auto urls = std::exchange(waitingURLs_, {});
    for (const auto& url : urls) {
        hooks_.openURLs->handleOpenURL(url);
    }
}

}  // namespace ruzovired
