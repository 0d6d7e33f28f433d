/*
 * Drives a pa_mainloop step by step and replaces its poll function, which is where the lock is
 * released and where pacing happens. Unpaced, each iteration waits in waitForEvents(). Paced,
 * pollEvents() goes through drain, read pass and sleep, keeping its place in draining_ and
 * passRead_. Other threads reach the sleeping loop through an eventfd, and catchUp() numbers its
 * requests so that a waiter returns once a drain begun after its request has been read.
 */
#include "capture/pulse/PulseLoopThread.h"

#include <pthread.h>
#include <pulse/mainloop.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "capture/CaptureCoreError.h"

namespace ruzovired {

PulseLoopThread::Awake::Awake(PulseLoopThread& loop) : loop_(loop) {
    // The count goes up before the wake, so the woken loop already sees it and waits for events
    // instead of sleeping until a pass.
    loop_.awake_.fetch_add(1);
    // An unpaced loop wakes for the reply anyway; a paced one must stop sleeping through it.
    if (loop_.paced_.load()) {
        loop_.wake();
    }
}

PulseLoopThread::Awake::~Awake() {
    loop_.awake_.fetch_sub(1);
}

PulseLoopThread::PulseLoopThread(const std::string& name)
    : loop_(pa_mainloop_new()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (loop_ == nullptr || wakeFd_ < 0) {
        // The destructor does not run when a constructor throws, so whichever half was made is
        // released here.
        if (loop_ != nullptr) {
            pa_mainloop_free(loop_);
        }
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
        }
        throw CaptureCoreError::missing("sound server main loop");
    }
    pa_mainloop_set_poll_func(loop_, pollThunk, this);
    try {
        thread_ = std::thread([this, name] { run(name); });
    } catch (const std::system_error&) {
        pa_mainloop_free(loop_);
        ::close(wakeFd_);
        throw CaptureCoreError::missing("sound server main loop thread");
    }
}

PulseLoopThread::~PulseLoopThread() {
    // The flag is set before the wake so that the thread finds it on waking; the loop is freed
    // only after the join because run() uses it until then.
    quit_.store(true);
    wake();
    thread_.join();
    pa_mainloop_free(loop_);
    ::close(wakeFd_);
}

pa_mainloop_api* PulseLoopThread::api() const {
    return pa_mainloop_get_api(loop_);
}

void PulseLoopThread::lock() {
    mutex_.lock();
}

void PulseLoopThread::unlock() {
    mutex_.unlock();
}

bool PulseLoopThread::isLoopThread() const {
    return loopThread_.load() == std::this_thread::get_id();
}

void PulseLoopThread::pace(std::function<void()> readPass) {
    if (paced_.load()) {
        return;
    }
    readPass_ = std::move(readPass);
    paced_.store(true);
}

void PulseLoopThread::paceUntil(Clock::time_point nextPass) {
    nextPass_ = nextPass;
}

void PulseLoopThread::stopPacing() {
    nextPass_.reset();
    readPass_ = nullptr;
    paced_.store(false);
    // From another thread the loop may be asleep until its next pass and has to learn that pacing
    // ended; on its own thread it is awake already.
    if (!isLoopThread()) {
        wake();
    }
}

bool PulseLoopThread::catchUp(std::chrono::milliseconds limit) {
    if (!paced_.load()) {
        return true;
    }
    std::unique_lock state(catchUpMutex_);
    // fetch_add returns the old count, so the first caller gets ticket 1 and waits until
    // catchUpsDone_ reaches 1. One settled pass can release several waiters.
    const std::uint64_t ticket = catchUpsAsked_.fetch_add(1) + 1;
    wake();
    return caughtUp_.wait_for(state, limit, [&] { return catchUpsDone_ >= ticket; });
}

void PulseLoopThread::run(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.c_str());
    loopThread_.store(std::this_thread::get_id());
    std::lock_guard hold(mutex_);
    while (!quit_.load()) {
        if (pa_mainloop_prepare(loop_, -1) < 0 || pa_mainloop_poll(loop_) < 0 ||
            pa_mainloop_dispatch(loop_) < 0) {
            break;
        }
    }
    // No further pass will come, so those still waiting are released here rather than left to
    // their time limit.
    settleCatchUps(catchUpsAsked_.load());
}

int PulseLoopThread::pollThunk(pollfd* fds, unsigned long count, int timeout, void* userdata) {
    return static_cast<PulseLoopThread*>(userdata)->pollEvents(fds, count, timeout);
}

// Called by the loop, under the lock, for every iteration that has no deferred work. Paced, a pass
// after the sleep goes on until the server has nothing more queued (the library takes one packet an
// iteration); then the owner reads it all, the loop sends what that started, and sleeps.
int PulseLoopThread::pollEvents(pollfd* fds, unsigned long count, int timeout) {
    if (!paced_.load()) {
        draining_ = false;
        passRead_ = false;
        settleCatchUps(catchUpsAsked_.load());  // nothing is held back
        return waitForEvents(fds, count, timeout);
    }
    if (draining_) {
        // Polls without waiting. Any result but 0 goes back to the library, and the drain
        // continues at the next call.
        const int ready = ::poll(fds, count, 0);
        if (ready != 0) {
            return ready;
        }
        draining_ = false;
    }
    if (!passRead_) {
        passRead_ = true;
        if (readPass_) {
            readPass_();
        }
        // Settles only the requests counted when this drain began. With drainCovers_ at 3, a
        // fourth asked during the drain stays open, and the next call starts a new drain without
        // sleeping.
        settleCatchUps(drainCovers_);
        return 0;
    }
    passRead_ = false;
    const bool caughtUp = catchUpsAsked_.load() <= catchUpsSettled_;
    if ((awake_.load() > 0 || quit_.load()) && caughtUp) {
        return waitForEvents(fds, count, timeout);
    }
    if (caughtUp) {
        sleepUntilNextPass(timeout);
    }
    draining_ = true;
    drainCovers_ = catchUpsAsked_.load();
    return ::poll(fds, count, 0);
}

int PulseLoopThread::waitForEvents(pollfd* fds, unsigned long count, int timeout) {
    // The library's array has no room for the wake descriptor, so a copy with one more entry is
    // polled and the results are copied back without it.
    polled_.assign(fds, fds + count);
    polled_.push_back(pollfd{wakeFd_, POLLIN, 0});
    mutex_.unlock();
    int ready = ::poll(polled_.data(), polled_.size(), timeout);
    // Taken before the lock call, which may overwrite it; the library tells an interrupted poll
    // from a failed one by errno.
    const int error = errno;
    mutex_.lock();
    if (ready < 0) {
        errno = error;
        return ready;
    }
    std::copy(polled_.begin(), polled_.begin() + static_cast<std::ptrdiff_t>(count), fds);
    if (polled_.back().revents != 0) {
        clearWake();
        // The wake entry is not the library's: with two entries ready, this one among them, the
        // library is told 1.
        --ready;
    }
    return ready;
}

void PulseLoopThread::sleepUntilNextPass(int timeout) {
    const auto now = Clock::now();
    // A pass time that is unset or already past gives a sleep of idlePass, unless a library timer
    // is due sooner.
    auto until = nextPass_ && *nextPass_ > now ? *nextPass_ : now + idlePass;
    if (timeout >= 0) {
        until = std::min(until, now + std::chrono::milliseconds(timeout));
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    // Only the wake descriptor is polled, so audio arriving from the server does not end the
    // sleep.
    pollfd woken{wakeFd_, POLLIN, 0};
    mutex_.unlock();
    ::poll(&woken, 1, static_cast<int>(wait.count()));
    mutex_.lock();
    clearWake();
}

void PulseLoopThread::settleCatchUps(std::uint64_t asked) {
    if (asked <= catchUpsSettled_) {
        return;  // the common case, without touching the waiters' lock
    }
    catchUpsSettled_ = asked;
    {
        std::lock_guard state(catchUpMutex_);
        catchUpsDone_ = asked;
    }
    caughtUp_.notify_all();
}

void PulseLoopThread::wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void PulseLoopThread::clearWake() const {
    // One read returns the sum of all writes and resets it to 0, so three wakes are cleared at
    // once; with none pending the nonblocking read returns immediately.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
}

}  // namespace ruzovired
