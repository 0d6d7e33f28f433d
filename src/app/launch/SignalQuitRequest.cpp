/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop through a pipe. The handler
 * writes one byte, the notifier wakes on the read end, and `drain` empties the pipe and calls the
 * callback on the first wake alone. The write end is shared through a file-level atomic, so one
 * instance at a time can receive signals.
 */
#include "launch/SignalQuitRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// The pipe's write end for the handler: an atomic int is all a signal handler may read safely.
std::atomic<int> quitSignalWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void noteQuitSignal(int) {
    // `write` may change errno, which the interrupted code could be about to read, so it is put
    // back at the end.
    const int saved = errno;
    const int fd = quitSignalWriteEnd.load();
    if (fd >= 0) {
        const char byte = 'q';
        // A full pipe already holds a request: the byte may be dropped.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalQuitRequest::SignalQuitRequest(std::function<void()> requested, QObject* parent)
    : QObject(parent), requested_(std::move(requested)) {
    int ends[2];
    // Non-blocking ends keep the handler from stalling on a full pipe and let the loop in `drain`
    // stop once the pipe is empty.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        SystemLog("diagnostics").error("quit: the signal pipe could not be created");
        return;
    }
    readEnd_ = FileDescriptor(ends[0]);
    writeEnd_ = FileDescriptor(ends[1]);
    // Stored before the handlers go in, so the first signal already finds the pipe.
    quitSignalWriteEnd.store(writeEnd_.get());
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalQuitRequest::drain);

    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    termInstalled_ = sigaction(SIGTERM, &action, &previousTerm_) == 0;
    intInstalled_ = sigaction(SIGINT, &action, &previousInt_) == 0;
    if (!isInstalled()) {
        SystemLog("diagnostics").error("quit: the SIGTERM and SIGINT handlers could not be installed");
    }
}

SignalQuitRequest::~SignalQuitRequest() {
    if (termInstalled_) {
        sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    if (intInstalled_) {
        sigaction(SIGINT, &previousInt_, nullptr);
    }
    // Cleared before the members close the descriptor, so a handler that starts later finds -1 and
    // writes nothing.
    quitSignalWriteEnd.store(-1);
}

void SignalQuitRequest::drain() {
    char bytes[64];
    while (::read(readEnd_.get(), bytes, sizeof bytes) > 0) {
    }
    if (fired_) {
        return;
    }
    fired_ = true;
    if (requested_) {
        requested_();
    }
}

}  // namespace ruzovired
