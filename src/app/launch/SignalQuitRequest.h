#pragma once

#include <signal.h>

#include <QObject>
#include <functional>
#include <memory>

#include "support/FileDescriptor.h"

class QSocketNotifier;

namespace ruzovired {

// Turns SIGTERM and SIGINT into one quit request on the Qt main thread: the handler only writes a
// byte to a self-pipe, a socket notifier reads it there and calls `requested`, the first time only
// (a second signal while quitting changes nothing). One at a time per process; the earlier handlers
// come back when it is destroyed. Lives on the main thread.
class SignalQuitRequest final : public QObject {
    Q_OBJECT

  public:
    explicit SignalQuitRequest(std::function<void()> requested, QObject* parent = nullptr);
    ~SignalQuitRequest() override;

    // False when the pipe or a handler could not be set up (logged); signals then end the process
    // as they would without it.
    bool isInstalled() const { return termInstalled_ && intInstalled_; }

  private:
    void drain();

    std::function<void()> requested_;
    bool fired_ = false;
    bool termInstalled_ = false;
    bool intInstalled_ = false;
    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace ruzovired
