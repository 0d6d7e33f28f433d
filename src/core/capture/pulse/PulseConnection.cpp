/*
 * Turns the sound server's asynchronous replies into blocking calls with a time limit. A caller
 * connects through ensureConnected(), has its operations started on the loop thread, and sleeps on
 * waitCondition_ until a callback completes the replies, the connection breaks or the limit
 * passes. Two locks divide the state: the loop lock guards the context, the operations and the
 * subscription, while waitMutex_ serves only the sleeping and waking. Waits happen without the
 * loop lock, because callbacks need it to run.
 */
#include "capture/pulse/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/CaptureCoreError.h"
#include "support/BundleIdentifier.h"

namespace ruzovired {
namespace {

// The name and icon sound mixers show beside the application's streams.
constexpr const char* kApplicationName = "Orvik";
// Thread names are cut at 15 characters by the system.
constexpr std::size_t kThreadNameLimit = 15;

struct SuccessReply : PulseConnection::Reply {
    using Reply::Reply;
    bool success = false;
};

void successCallback(pa_context* /*context*/, int success, void* userdata) {
    auto* reply = static_cast<SuccessReply*>(userdata);
    reply->success = success != 0;
    reply->complete();
}

// Keeps the end of the label, not its start: a label of 17 characters loses its first two.
std::string threadName(std::string label) {
    if (label.size() > kThreadNameLimit) {
        label.erase(0, label.size() - kThreadNameLimit);
    }
    return label;
}

}  // namespace

void PulseConnection::Reply::complete() {
    // The waiter of a batch wants every answer: only the last one is worth waking it for.
    if (batchOutstanding_ != nullptr) {
        // Stored before the countdown, so that whoever brings the count to zero knows that every
        // reply of the batch is marked. fetch_sub returns the earlier value: three replies see 3,
        // 2 and 1, and only the one that sees 1 goes on to wake the waiter.
        complete_.store(true);
        if (batchOutstanding_->fetch_sub(1) > 1) {
            return;
        }
    }
    {
        // Storing under waitMutex_ closes the gap between the waiter's check and its sleep; a
        // notification sent in that gap would be lost and the waiter would sleep until the limit.
        std::lock_guard guard(connection_.waitMutex_);
        complete_.store(true);
    }
    connection_.waitCondition_.notify_all();
}

PulseConnection::PulseConnection(std::string label, std::optional<std::string> serverAddress)
    : serverAddress_(std::move(serverAddress)),
      loop_(std::make_unique<PulseLoopThread>(threadName(std::move(label)))) {}

PulseConnection::~PulseConnection() {
    lock();
    // Drops the context while the loop still exists, which also clears the callbacks that carry
    // `this`.
    dropContextLocked();
    unlock();
    if (isLoopThread()) {
        // Released from one of its own callbacks: the loop can stop only once that callback returns.
        std::thread([loop = std::move(loop_)]() mutable { loop.reset(); }).detach();
        return;
    }
    loop_.reset();  // before the members its thread may still touch
}

void PulseConnection::lock() {
    loop_->lock();
}

void PulseConnection::unlock() {
    loop_->unlock();
}

bool PulseConnection::isLoopThread() const {
    return loop_->isLoopThread();
}

void PulseConnection::pace(std::function<void()> readPass) {
    loop_->pace(std::move(readPass));
}

void PulseConnection::paceUntil(PulseLoopThread::Clock::time_point nextPass) {
    loop_->paceUntil(nextPass);
}

void PulseConnection::stopPacing() {
    loop_->stopPacing();
}

// Does nothing on the loop thread, which would otherwise wait for its own pass.
void PulseConnection::catchUp() {
    if (!isLoopThread()) {
        loop_->catchUp(replyLimit);
    }
}

// Without a context there is no error to read, so the connection counts as terminated.
int PulseConnection::lastError() const {
    return context_ != nullptr ? pa_context_errno(context_) : PA_ERR_CONNECTIONTERMINATED;
}

// The flags that waiters test are set without waitMutex_. Taking and releasing it here means a
// waiter has either yet to test them or is already asleep, so the notification cannot fall in
// between.
void PulseConnection::notifyWaiters() {
    { std::lock_guard guard(waitMutex_); }
    waitCondition_.notify_all();
}

// Only final states wake anyone; the steps on the way to READY return early. A failure also counts
// as settled, so ensureConnected() stops waiting at once, while contextBroken_ ends the waits for
// replies.
void PulseConnection::contextStateChanged(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->contextSettled_.store(true);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->contextBroken_.store(true);
            self->contextSettled_.store(true);
            break;
        default:
            return;
    }
    self->notifyWaiters();
}

void PulseConnection::subscriptionEvent(pa_context* /*context*/, int type, std::uint32_t index,
                                        void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    if (self->subscriptionHandler_) {
        self->subscriptionHandler_(static_cast<std::uint32_t>(type), index);
    }
}

// The lambda has the library's signature and turns its event enum into the int that
// subscriptionEvent() takes, so the header can do without the library's headers.
void PulseConnection::installSubscribeCallbackLocked() {
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
            subscriptionEvent(context, static_cast<int>(type), index, userdata);
        },
        this);
}

bool PulseConnection::contextReadyLocked() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// The callbacks are cleared first because disconnecting moves the context to TERMINATED, which
// would otherwise be reported to contextStateChanged() as a broken connection. Calling this
// without a context is harmless.
void PulseConnection::dropContextLocked() {
    if (context_ == nullptr) {
        return;
    }
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// Renews a stored subscription on a fresh context. It does not wait for the answer, and does
// nothing while no mask is set, as on a first connection.
void PulseConnection::applySubscription() {
    if (subscriptionMask_ == 0 || context_ == nullptr) {
        return;
    }
    installSubscribeCallbackLocked();
    if (pa_operation* operation = pa_context_subscribe(
            context_, static_cast<pa_subscription_mask_t>(subscriptionMask_), nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

// connectMutex_ is held throughout, so a second caller waits for the attempt to end and then finds
// the ready context. The loop lock is held only in stretches: were it kept during the wait, the
// loop thread could not report any change of state.
void PulseConnection::ensureConnected() {
    std::lock_guard serial(connectMutex_);
    {
        std::lock_guard loop(*this);
        if (contextReadyLocked()) {
            return;
        }
        dropContextLocked();
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, std::string(kBundleIdentifier).c_str());
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kApplicationName);
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, std::string(kBundleIdentifier).c_str());
        context_ = pa_context_new_with_proplist(loop_->api(), kApplicationName, properties);
        pa_proplist_free(properties);
        if (context_ == nullptr) {
            throw CaptureCoreError::soundServer("pa_context_new", PA_ERR_INTERNAL);
        }
        // Reset before the callback is installed and the connection starts, so that what an
        // earlier context left behind cannot end the wait below.
        contextBroken_.store(false);
        contextSettled_.store(false);
        pa_context_set_state_callback(context_, contextStateChanged, this);
        const char* server = serverAddress_ ? serverAddress_->c_str() : nullptr;
        if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            const int error = pa_context_errno(context_);
            dropContextLocked();
            throw CaptureCoreError::soundServer("pa_context_connect", error);
        }
    }
    {
        // Keeps a paced loop from sleeping through the answer while this thread waits.
        const PulseLoopThread::Awake awake(*loop_);
        std::unique_lock wait(waitMutex_);
        waitCondition_.wait_for(wait, replyLimit, [this] { return contextSettled_.load(); });
    }
    std::lock_guard loop(*this);
    // Looks at the context itself and not at the flags, since it may have failed after it settled.
    // An attempt that never settled has no error of its own and is reported as a timeout.
    if (!contextReadyLocked()) {
        const int error = contextSettled_.load() ? lastError() : PA_ERR_TIMEOUT;
        dropContextLocked();
        throw CaptureCoreError::soundServer("pa_context_connect", error);
    }
    applySubscription();
}

// A broken connection ends the wait early, but a reply completed by then still counts as answered.
bool PulseConnection::waitFor(const Reply& reply) {
    const PulseLoopThread::Awake awake(*loop_);
    std::unique_lock wait(waitMutex_);
    waitCondition_.wait_for(wait, replyLimit, [&] { return reply.isComplete() || contextBroken_.load(); });
    return reply.isComplete();
}

// A batch of one, so that single operations follow the same path for starting, cancelling and
// errors.
void PulseConnection::await(const char* call, Reply& reply, const Start& start) {
    const std::array requests{Request{reply, start}};
    awaitAll(call, requests);
}

// One awaitAll()'s operations. The loop thread starts them itself: a caller that started them
// under the loop lock would wake the loop with the first one and keep it waiting for the lock
// until the last one was out.
struct PulseConnection::Batch {
    Batch(PulseConnection& owner, std::span<const Request> asked) : connection(owner), requests(asked) {}

    PulseConnection& connection;
    std::span<const Request> requests;
    // Under the loop lock: the start not yet run, what it started, and why it stopped short.
    pa_defer_event* start = nullptr;
    std::vector<pa_operation*> operations;
    std::optional<int> startError;
    // Atomic because waitForBatch() reads it without the loop lock; startError is read only under
    // that lock.
    std::atomic<bool> refused{false};

    // Cancelling keeps an operation's callback from running later. The list is emptied, so the
    // second call, made by awaitAll() after a failed start, finds nothing to release twice.
    void release(bool cancel) {
        for (pa_operation* operation : operations) {
            if (cancel) {
                pa_operation_cancel(operation);
            }
            pa_operation_unref(operation);
        }
        operations.clear();
    }
};

// Runs once on the loop thread, under the loop lock. A deferred event would fire on every pass, so
// it is freed first, and `start` is nulled to tell awaitAll() that nothing is left to free. If the
// third of five requests cannot start, the first two are cancelled and the last two are never
// tried.
void PulseConnection::startBatch(pa_mainloop_api* api, pa_defer_event* event, void* userdata) {
    auto& batch = *static_cast<Batch*>(userdata);
    api->defer_free(event);
    batch.start = nullptr;
    PulseConnection& self = batch.connection;
    for (const Request& request : batch.requests) {
        pa_operation* operation = self.context_ != nullptr ? request.start(self.context_) : nullptr;
        if (operation == nullptr) {
            batch.startError = self.lastError();
            batch.release(true);
            batch.refused.store(true);
            self.notifyWaiters();
            return;
        }
        batch.operations.push_back(operation);
    }
}

// An empty batch counts as answered at once, since all_of holds for no elements.
bool PulseConnection::waitForBatch(const Batch& batch) {
    const auto answered = [&batch] {
        return std::all_of(batch.requests.begin(), batch.requests.end(),
                           [](const Request& request) { return request.reply.isComplete(); });
    };
    const PulseLoopThread::Awake awake(*loop_);
    std::unique_lock wait(waitMutex_);
    waitCondition_.wait_for(wait, replyLimit,
                            [&] { return answered() || batch.refused.load() || contextBroken_.load(); });
    return answered();
}

// A reply is never reset to incomplete, so each call needs fresh ones. The batch and the counter
// live on this stack frame while the loop thread uses them, so the function must not return before
// both are out of its reach.
void PulseConnection::awaitAll(const char* call, std::span<const Request> requests) {
    ensureConnected();
    std::atomic<std::size_t> outstanding{requests.size()};
    Batch batch(*this, requests);
    pa_mainloop_api* api = loop_->api();
    {
        std::lock_guard loop(*this);
        // Checked again because the connection may have failed since ensureConnected() let go of
        // the lock.
        if (!contextReadyLocked()) {
            throw CaptureCoreError::soundServer(call, lastError());
        }
        // The counter is attached before the start is scheduled, so no callback can complete a
        // reply without counting it.
        for (const Request& request : requests) {
            request.reply.batchOutstanding_ = &outstanding;
        }
        batch.start = api->defer_new(api, startBatch, &batch);
    }
    const bool answered = waitForBatch(batch);
    std::lock_guard loop(*this);
    // Under the loop lock a start or a callback either has run or never will.
    if (batch.start != nullptr) {
        api->defer_free(batch.start);
    }
    // An answered batch only gives up its references; otherwise every operation is cancelled too.
    // The lock stays held until the replies no longer point at the counter.
    batch.release(!answered);
    for (const Request& request : requests) {
        request.reply.batchOutstanding_ = nullptr;
    }
    // Comes first because a refused start also leaves the batch unanswered, and its own error says
    // more than a timeout.
    if (batch.startError) {
        throw CaptureCoreError::soundServer(call, *batch.startError);
    }
    if (!answered) {
        throw CaptureCoreError::soundServer(call, contextBroken_.load() ? lastError() : PA_ERR_TIMEOUT);
    }
}

void PulseConnection::subscribe(std::uint32_t mask, SubscriptionHandler handler) {
    ensureConnected();
    {
        // Mask and handler are stored before the server is asked, so the first event finds its
        // handler and a reconnect inside await() can subscribe again.
        std::lock_guard loop(*this);
        subscriptionMask_ = mask;
        subscriptionHandler_ = std::move(handler);
        if (context_ != nullptr) {
            installSubscribeCallbackLocked();
        }
    }
    SuccessReply reply(*this);
    await("pa_context_subscribe", reply, [&](pa_context* context) {
        return pa_context_subscribe(context, static_cast<pa_subscription_mask_t>(mask), successCallback,
                                    &reply);
    });
    // An answer did come, but it was a refusal, which await() does not treat as an error.
    if (!reply.success) {
        std::lock_guard loop(*this);
        throw CaptureCoreError::soundServer("pa_context_subscribe", lastError());
    }
}

// Events are delivered under the loop lock, so once it is taken here no handler is running on
// another thread. Clearing the mask keeps a later reconnect from subscribing again; the server is
// told without waiting for its answer.
void PulseConnection::unsubscribe() {
    std::lock_guard loop(*this);
    subscriptionMask_ = 0;
    subscriptionHandler_ = nullptr;
    if (context_ == nullptr) {
        return;
    }
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    if (contextReadyLocked()) {
        if (pa_operation* operation =
                pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_NULL, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
    }
}

}  // namespace ruzovired
