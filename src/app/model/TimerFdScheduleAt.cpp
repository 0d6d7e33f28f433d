/*
 * Turns a wall-clock time into a one-shot call on the Qt event loop. Scheduling arms a timerfd,
 * watches it with a notifier and returns a cancel function. Firing and cancelling compete for one
 * shared holder: whichever comes first empties it, and the other then finds nothing to do.
 */
#include "model/TimerFdScheduleAt.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <memory>

#include "support/FileDescriptor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// The notifier and its descriptor end together, whether the timer fired or was cancelled.
struct ArmedTimerFd {
    // Declared before the notifier, so that the notifier is destroyed first and never watches a
    // closed descriptor.
    FileDescriptor fd;
    std::unique_ptr<QSocketNotifier> notifier;
};

// Splits the time into whole seconds and remaining nanoseconds: 1.5 s after the epoch is
// 1,500,000,000 ns, which gives tv_sec 1 and tv_nsec 500,000,000. With count at least 1, the
// remainder stays within the 0 to 999,999,999 that timerfd_settime accepts.
itimerspec absoluteExpiry(std::chrono::system_clock::time_point at) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
    itimerspec expiry{};
    auto count = sinceEpoch.count();
    // A zero expiry would disarm the timer: a time at or before the epoch fires as soon as it can.
    if (count <= 0)
        count = 1;
    expiry.it_value.tv_sec = static_cast<time_t>(count / 1'000'000'000);
    expiry.it_value.tv_nsec = static_cast<long>(count % 1'000'000'000);
    return expiry;
}

}  // namespace

ModelDependencies::ScheduleAt TimerFdScheduleAt::schedule() {
    return
        [](std::chrono::system_clock::time_point at, std::function<void()> action) -> std::function<void()> {
            auto armed = std::make_shared<ArmedTimerFd>();
            armed->fd = FileDescriptor(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
            const itimerspec expiry = absoluteExpiry(at);
            if (!armed->fd.isOpen() ||
                timerfd_settime(armed->fd.get(), TFD_TIMER_ABSTIME, &expiry, nullptr) != 0) {
                SystemLog("pairing").error("armed start: no timer — " + std::string(std::strerror(errno)));
                return [] {};
            }
            armed->notifier = std::make_unique<QSocketNotifier>(armed->fd.get(), QSocketNotifier::Read);
            // Both closures share this one slot. The connected closure also keeps the timer alive
            // through it, so dropping the cancel function without calling it leaves the timer
            // armed.
            auto holder = std::make_shared<std::shared_ptr<ArmedTimerFd>>(armed);
            QObject::connect(armed->notifier.get(), &QSocketNotifier::activated, armed->notifier.get(),
                             [holder, action = std::move(action)] {
                                 auto fired = std::move(*holder);
                                 if (!fired)
                                     return;
                                 std::uint64_t expirations = 0;
                                 (void)::read(fired->fd.get(), &expirations, sizeof expirations);
                                 // Disabled first, because the notifier outlives the descriptor,
                                 // which goes with fired when this closure returns.
                                 fired->notifier->setEnabled(false);
                                 // The notifier is inside its own signal: it goes on a later turn.
                                 fired->notifier.release()->deleteLater();
                                 // Runs last, with the holder already empty, so a cancel called
                                 // from inside the action does nothing.
                                 action();
                             });
            return [holder] {
                auto cancelled = std::move(*holder);
                if (cancelled && cancelled->notifier) {
                    cancelled->notifier->setEnabled(false);
                    cancelled->notifier.release()->deleteLater();
                }
            };
        };
}

}  // namespace ruzovired
