#include "support/QtMainLoopTickScheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace ruzovired {

using Clock = QtMainLoopTickScheduler::Clock;

struct QtMainLoopTickScheduler::State {
    State(Clock::duration leeway, Clock::duration alignment) : leeway(leeway), alignment(alignment) {}

    const Clock::duration leeway;
    const Clock::duration alignment;
    std::mutex lock;
    std::function<void()> body;
    Clock::duration interval{};
    std::optional<Clock::time_point> deadline;  // none while stopped
};

namespace {

using State = QtMainLoopTickScheduler::State;

// The first point of the grid at or after the instant.
Clock::time_point onGrid(Clock::time_point at, Clock::duration alignment) {
    const auto since = at.time_since_epoch();
    return Clock::time_point(((since + alignment - Clock::duration(1)) / alignment) * alignment);
}

// A zero, negative or NaN interval would make the ticks spin; the shortest is a millisecond.
Clock::duration tickInterval(double seconds) {
    constexpr double kShortest = 0.001;
    const double bounded = std::isnan(seconds) || seconds < kShortest ? kShortest : std::min(seconds, 1e9);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

// On the main thread: runs a due tick at every wake of the loop (just before it may sleep again),
// and keeps a timer for the latest moment the tick may run.
class TickDriver final : public QObject {
  public:
    explicit TickDriver(std::shared_ptr<State> state) : state_(std::move(state)) {
        latest_.setSingleShot(true);
        latest_.setTimerType(Qt::PreciseTimer);
        connect(&latest_, &QTimer::timeout, this, [this] { runIfDue(); });
    }

    void attach() {
        auto* dispatcher = QAbstractEventDispatcher::instance(thread());
        if (dispatcher != nullptr) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { runIfDue(); });
        }
    }

    // Sets the timer to the latest moment of the next tick, or stops it.
    void arm() {
        std::optional<Clock::time_point> latest;
        {
            std::lock_guard lock(state_->lock);
            if (state_->deadline) {
                latest = *state_->deadline + state_->leeway;
            }
        }
        if (!latest) {
            latest_.stop();
            return;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*latest - Clock::now());
        latest_.start(std::max(wait, std::chrono::milliseconds(0)));
    }

  private:
    void runIfDue() {
        std::function<void()> body;
        {
            std::lock_guard lock(state_->lock);
            const auto now = Clock::now();
            if (!state_->deadline || now < *state_->deadline) {
                return;
            }
            auto next = *state_->deadline + state_->interval;
            if (next <= now) {
                next += state_->interval * ((now - next) / state_->interval + 1);
            }
            state_->deadline = onGrid(next, state_->alignment);
            body = state_->body;
        }
        arm();
        if (body) {
            body();
        }
    }

    std::shared_ptr<State> state_;
    QTimer latest_{this};  // a child, so that it moves to the application's thread with the driver
};

// Runs on the driver's thread: at once when called there, else at its next turn.
template <typename F>
void onDriverThread(QObject* driver, F&& call) {
    QMetaObject::invokeMethod(driver, std::forward<F>(call), Qt::AutoConnection);
}

}  // namespace

void QtMainLoopTickScheduler::DriverDeleter::operator()(QObject* driver) const {
    if (driver->thread() == QThread::currentThread()) {
        delete driver;
    } else {
        driver->deleteLater();
    }
}

QtMainLoopTickScheduler::QtMainLoopTickScheduler(std::chrono::milliseconds leeway,
                                                 std::chrono::milliseconds alignment)
    : state_(std::make_shared<State>(leeway, std::max(alignment, std::chrono::milliseconds(1)))) {
    driver();
}

QObject* QtMainLoopTickScheduler::driver() {
    std::lock_guard lock(driverLock_);
    auto* application = QCoreApplication::instance();
    if (!driver_ && application != nullptr) {
        auto driver = std::make_unique<TickDriver>(state_);
        driver->moveToThread(application->thread());
        auto* attached = driver.get();
        driver_.reset(driver.release());
        onDriverThread(attached, [attached] { attached->attach(); });
    }
    return driver_.get();
}

// Sets the driver's timer to the state as it stands now.
void QtMainLoopTickScheduler::rearm() {
    if (auto* driver = static_cast<TickDriver*>(this->driver())) {
        onDriverThread(driver, [driver] { driver->arm(); });
    }
}

QtMainLoopTickScheduler::~QtMainLoopTickScheduler() {
    stop();
}

void QtMainLoopTickScheduler::start(double interval, std::function<void()> body) {
    std::function<void()> previous;
    {
        std::lock_guard lock(state_->lock);
        previous = std::exchange(state_->body, std::move(body));
        state_->interval = tickInterval(interval);
        state_->deadline = onGrid(Clock::now() + state_->interval, state_->alignment);
    }
    rearm();
}

void QtMainLoopTickScheduler::stop() {
    std::function<void()> forgotten;
    {
        std::lock_guard lock(state_->lock);
        if (!state_->deadline) {
            return;
        }
        state_->deadline.reset();
        forgotten = std::exchange(state_->body, nullptr);
    }
    rearm();
}

std::optional<Clock::time_point> QtMainLoopTickScheduler::nextDeadline() const {
    std::lock_guard lock(state_->lock);
    return state_->deadline;
}

}  // namespace ruzovired
