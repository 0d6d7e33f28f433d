#include "support/DispatchHealthTickScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "support/Executor.h"
#include "support/SerialQueue.h"

namespace ruzovired {

using Clock = SerialQueue::Clock;

// Shared with the timed tasks, so a task that outlives the scheduler finds it still there and sees
// from the generation that it must do nothing.
struct DispatchHealthTickScheduler::State {
    State(SerialQueue& queue, Executor* bodyExecutor) : queue(queue), bodyExecutor(bodyExecutor) {}

    SerialQueue& queue;
    Executor* bodyExecutor;
    std::mutex lock;
    std::uint64_t generation = 0;  // every start and stop begins a new one
    std::function<void()> body;
    std::optional<SerialQueue::TaskId> timer;
    Clock::duration interval{};
    Clock::time_point deadline;
    bool bodyQueued = false;
};

namespace {

using State = DispatchHealthTickScheduler::State;

// A zero, negative or NaN interval would make the timer spin; the shortest tick is a millisecond.
Clock::duration tickInterval(double seconds) {
    constexpr double kShortest = 0.001;
    double bounded = std::isnan(seconds) || seconds < kShortest ? kShortest : std::min(seconds, 1e9);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

// The first deadline of the cadence that is still ahead; missed ticks are not made up.
Clock::time_point nextDeadline(Clock::time_point previous, Clock::duration interval, Clock::time_point now) {
    auto next = previous + interval;
    if (next <= now) {
        next += interval * ((now - next) / interval + 1);
    }
    return next;
}

void tick(const std::shared_ptr<State>& state, std::uint64_t generation);

// Must be called with the state's lock held.
void schedule(const std::shared_ptr<State>& state, std::uint64_t generation) {
    auto delay = std::max(state->deadline - Clock::now(), Clock::duration::zero());
    state->timer = state->queue.postAfter(delay, [state, generation] { tick(state, generation); });
}

void runQueuedBody(const std::shared_ptr<State>& state, std::uint64_t generation) {
    std::function<void()> body;
    {
        std::lock_guard lock(state->lock);
        if (state->generation != generation) {
            return;
        }
        state->bodyQueued = false;
        body = state->body;
    }
    body();
}

void tick(const std::shared_ptr<State>& state, std::uint64_t generation) {
    std::function<void()> body;
    {
        std::lock_guard lock(state->lock);
        if (state->generation != generation) {
            return;
        }
        state->deadline = nextDeadline(state->deadline, state->interval, Clock::now());
        schedule(state, generation);
        if (state->bodyExecutor != nullptr) {
            // A body still waiting on a busy executor already stands for this tick.
            if (!state->bodyQueued) {
                state->bodyQueued = true;
                state->bodyExecutor->post([state, generation] { runQueuedBody(state, generation); });
            }
            return;
        }
        body = state->body;
    }
    body();
}

}  // namespace

DispatchHealthTickScheduler::DispatchHealthTickScheduler(SerialQueue& queue, double leewaySeconds)
    : leeway_(leewaySeconds), state_(std::make_shared<State>(queue, nullptr)) {}

DispatchHealthTickScheduler::DispatchHealthTickScheduler(SerialQueue& timerQueue, Executor& bodyExecutor,
                                                         double leewaySeconds)
    : leeway_(leewaySeconds), state_(std::make_shared<State>(timerQueue, &bodyExecutor)) {}

DispatchHealthTickScheduler::~DispatchHealthTickScheduler() {
    stop();
}

void DispatchHealthTickScheduler::start(double interval, std::function<void()> body) {
    std::optional<SerialQueue::TaskId> replaced;
    std::function<void()> previousBody;
    {
        std::lock_guard lock(state_->lock);
        auto generation = ++state_->generation;
        replaced = std::exchange(state_->timer, std::nullopt);
        previousBody = std::exchange(state_->body, std::move(body));
        state_->interval = tickInterval(interval);
        state_->deadline = Clock::now() + state_->interval;
        state_->bodyQueued = false;
        schedule(state_, generation);
    }
    if (replaced) {
        state_->queue.cancel(*replaced);
    }
}

void DispatchHealthTickScheduler::stop() {
    std::optional<SerialQueue::TaskId> running;
    std::function<void()> forgotten;
    {
        std::lock_guard lock(state_->lock);
        ++state_->generation;
        running = std::exchange(state_->timer, std::nullopt);
        forgotten = std::move(state_->body);
        state_->body = nullptr;
    }
    if (running) {
        state_->queue.cancel(*running);
    }
}

}  // namespace ruzovired
