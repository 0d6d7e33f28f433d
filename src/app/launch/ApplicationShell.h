#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launch/InstanceElection.h"
#include "launch/QuitSequence.h"

namespace ruzovired {

class InstanceServer;
class LogindShutdownInhibitor;
class LogindSleepInhibitor;
class OpenURLHandling;
class QuitCoordinator;
class SignalQuitRequest;

// What the central model gives the shell: where opened URLs go and what runs at sleep, wake and
// quit. Every member is missing before the graph is built and after it is torn down; the shell
// then skips and logs that step (URLs and a bring-forward wait for a handler).
struct ShellHooks {
    OpenURLHandling* openURLs = nullptr;
    std::function<void()> willSleep;
    std::function<void()> didWake;
    // Blocks until a move of recordings between folders ends or its limit passes; whether it ended.
    using FolderMoveWait = std::function<bool()>;
    // The quit's first steps: show that recordings still moving between folders are finishing,
    // answering how to wait for the move (nothing when none moves); settle a pending auto-stop, then
    // stop a running recording with reason "requested", answering how to wait for its seal.
    std::function<FolderMoveWait()> finishFolderMove;
    std::function<void()> settlePendingAutoStop;
    std::function<QuitSequence::Wait()> stopRecordingRequested;
    // A later launch with nothing to open: shows the running instance (its Settings window), which
    // is the only way to reach it on a desktop without a tray.
    std::function<void()> bringForward;
};

// The process around the event loop once the launch goes on: it holds the instance lock, listens for
// later launches' URLs and passes them (and this launch's own) to the handler, turns SIGTERM and
// SIGINT into the one quit, follows sleep and wake through logind, and holds off a shutdown while a
// quit waits for recordings still moving between folders; once that wait gives up, the shutdown is
// free again and the quit goes on. Lives on the main thread for the life of the loop.
class ApplicationShell final : public QObject {
    Q_OBJECT

  public:
    ApplicationShell(std::optional<InstanceElection> election, std::vector<std::string> launchURLs,
                     QObject* parent = nullptr);
    ~ApplicationShell() override;

    // Listens and installs the signal handlers.
    void start();
    // Follows sleep and wake through logind and takes the sleep inhibitor: a round trip to the
    // system bus, made once the status item shows. Runs once, after `start`.
    void watchSleep();
    // Replaces the hooks; URLs that waited for a handler are handed over on the next loop turn.
    void setHooks(ShellHooks hooks);
    // The one quit: also what a quit chosen in the application asks for.
    void requestQuit();

  private:
    QuitSequence::Wait holdShutdownWhileMoving();
    void received(std::vector<std::string> urls);
    void deliverWaitingURLs();

    std::optional<InstanceElection> election_;
    std::vector<std::string> waitingURLs_;
    bool broughtForwardWaiting_ = false;
    ShellHooks hooks_;
    std::unique_ptr<InstanceServer> instanceServer_;
    std::unique_ptr<QuitCoordinator> quit_;
    std::unique_ptr<SignalQuitRequest> signals_;
    std::unique_ptr<LogindSleepInhibitor> sleep_;
    // Taken when a quit waits for a move of recordings, held until the process ends unless the
    // wait gives up on the move.
    std::unique_ptr<LogindShutdownInhibitor> shutdown_;
};

}  // namespace ruzovired
