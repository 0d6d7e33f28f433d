/*
 * Runs the loop that keeps one websocket joined to a meetings channel and turns its frames into
 * callbacks. start() launches run(), which for each connection asks for credentials, connects,
 * hands the socket to session() and then waits in waitBeforeRedial(). session() sends the join,
 * sets up the heartbeat and passes each received text through classify() to a handler. stop() and
 * reconnectNow() act from other threads by closing the shared socket, which makes the blocked
 * receive() fail and returns control to run(). Flags, failure count and current socket share one
 * mutex, which is released before a socket is closed or a callback runs.
 */
#include "meetings/realtime/RealtimeWakeSignal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/JsonNesting.h"
#include "support/MonotonicClock.h"
#include "support/Sleeper.h"
#include "support/SystemSleeper.h"
#include "support/UniformJitter.h"

namespace ruzovired {

namespace {

// Heartbeats sent since the last heartbeat reply, shared by the socket's thread that sends them and
// the loop that reads the replies.
class OutstandingBeats {
  public:
    // The count after adding one.
    int add() {
        // The count is returned under the same lock as the increment, so a reset on the loop's
        // thread cannot slip in between.
        std::lock_guard lock(mutex_);
        return ++count_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        count_ = 0;
    }

  private:
    std::mutex mutex_;
    int count_ = 0;
};

// The frame as compact JSON; "" when it cannot be written (text that is not UTF-8).
std::string encodeRealtimeFrame(const nlohmann::json& frame) {
    try {
        return frame.dump();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

// The member when it is a string.
std::optional<std::string> realtimeStringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Replies are told apart by the "ref" they echo: "1" is what joinFrame() sends and "hb" what
// heartbeatFrame() sends, so these strings must change together. A join reply without a payload
// object, or with a status other than "ok", counts as refused.
RealtimeWakeSignal::Incoming classifyReply(const nlohmann::json& frame, const nlohmann::json* payload) {
    using Incoming = RealtimeWakeSignal::Incoming;
    const auto ref = realtimeStringMember(frame, "ref");
    if (ref == "1") {
        const bool ok = payload != nullptr && realtimeStringMember(*payload, "status") == "ok";
        return ok ? Incoming::joined : Incoming::joinRefused;
    }
    return ref == "hb" ? Incoming::heartbeatReply : Incoming::other;
}

}  // namespace

std::optional<Url> RealtimeWakeSignal::socketURL(std::string_view supabaseURL, std::string_view anonKey) {
    const auto base = Url::parse(supabaseURL);
    if (!base) {
        return std::nullopt;
    }
    std::string host = base->host();
    // A colon in the host means an IPv6 literal, which needs its brackets back or its colons would
    // run into the port.
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    const std::string port = base->port() ? ":" + std::to_string(*base->port()) : "";
    // The key is percent-encoded so that a character such as "&" in it cannot end the parameter
    // early.
    return Url::parse("wss://" + host + port + "/realtime/v1/websocket?apikey=" + percentEncode(anonKey) +
                      "&vsn=1.0.0");
}

std::string RealtimeWakeSignal::joinFrame(std::string_view accessToken, std::string_view orgId) {
    // The doubled braces matter: a list of key and value pairs becomes a JSON object, while a
    // single {"self", false} would become an array of two.
    nlohmann::json payload{{"access_token", accessToken},
                           {"config", {{"private", true}, {"broadcast", {{"self", false}}}}}};
    return encodeRealtimeFrame({{"topic", "realtime:org:" + std::string(orgId) + ":meetings"},
                                {"event", "phx_join"},
                                {"ref", "1"},
                                {"payload", std::move(payload)}});
}

std::string RealtimeWakeSignal::heartbeatFrame() {
    return encodeRealtimeFrame(
        {{"topic", "phoenix"}, {"event", "heartbeat"}, {"ref", "hb"}, {"payload", nlohmann::json::object()}});
}

RealtimeWakeSignal::Incoming RealtimeWakeSignal::classify(std::string_view text) {
    const auto frame = parseBoundedJson(text);
    if (!frame.is_object()) {
        return Incoming::other;
    }
    const auto event = realtimeStringMember(frame, "event");
    if (!event) {
        return Incoming::other;
    }
    const auto found = frame.find("payload");
    // The payload stays null unless it is an object, so the member look-ups below never run on
    // another JSON type.
    const nlohmann::json* payload = found != frame.end() && found->is_object() ? &*found : nullptr;
    if (*event == "phx_reply") {
        return classifyReply(frame, payload);
    }
    if (*event == "broadcast") {
        const bool meetings = payload != nullptr && realtimeStringMember(*payload, "event") == "meetings";
        return meetings ? Incoming::meetingsBroadcast : Incoming::other;
    }
    if (*event == "phx_error" || *event == "phx_close") {
        return Incoming::closed;
    }
    if (*event == "system" && payload != nullptr && realtimeStringMember(*payload, "status") == "error") {
        return Incoming::closed;
    }
    return Incoming::other;
}

// The upper end doubles with each failure: 1 gives [1, 2], 3 gives [1, 8], and 6 gives 64, cut to
// [1, 60]. Zero or a negative count gives [1, 1]. The clamp to 16 also keeps the narrowing to int
// in range.
RealtimeWakeSignal::Range RealtimeWakeSignal::backoffRange(std::int64_t consecutiveFailures) {
    const auto exponent = static_cast<int>(std::clamp<std::int64_t>(consecutiveFailures, 0, 16));
    return {backoffFloor, std::max(std::min(std::ldexp(1.0, exponent), backoffCap), backoffFloor)};
}

// The sleeper and jitter have defaults, but the clock has none: onBroadcast() uses it unchecked,
// so it must not be null.
RealtimeWakeSignal::RealtimeWakeSignal(Configuration configuration, Connect connect,
                                       CredentialsSource credentials, Callback onSubscribed, Callback onPing,
                                       std::shared_ptr<Sleeper> sleeper, Jitter jitter,
                                       std::shared_ptr<const MonotonicClock> clock)
    : configuration_(std::move(configuration)),
      connect_(std::move(connect)),
      credentials_(std::move(credentials)),
      onSubscribed_(std::move(onSubscribed)),
      onPing_(std::move(onPing)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<SystemSleeper>()),
      jitter_(jitter ? std::move(jitter) : Jitter(uniformJitter)),
      clock_(std::move(clock)) {}

// stop() comes first because it unblocks a pending receive, wait or connect; the join would
// otherwise wait for the connection to end by itself. A signal that was never started has no
// thread to join.
RealtimeWakeSignal::~RealtimeWakeSignal() {
    stop();
    if (loop_.joinable()) {
        loop_.join();
    }
}

void RealtimeWakeSignal::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopped_) {
        return;
    }
    started_ = true;
    loop_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void RealtimeWakeSignal::stop() {
    std::shared_ptr<RealtimeSocket> socket;
    {
        std::lock_guard lock(mutex_);
        // Setting the flag and taking the socket under one lock pairs with the check in run()
        // before it stores a new socket: either the socket is found here, or the loop sees the
        // flag and closes it itself.
        stopped_ = true;
        socket = std::move(currentSocket_);
    }
    // Stop is requested before the close, so the loop finds the request once its receive fails and
    // does not redial.
    loop_.request_stop();
    if (socket) {
        socket->close();
    }
}

void RealtimeWakeSignal::reconnectNow() {
    std::shared_ptr<RealtimeSocket> socket;
    {
        std::lock_guard lock(mutex_);
        if (!currentSocket_) {
            return;
        }
        // The flag is set before the close, so that waitBeforeRedial() finds it when the
        // connection ends. The socket is copied, not moved, and the loop still drops it; the
        // second close does nothing.
        deliberateRedial_ = true;
        socket = currentSocket_;
    }
    socket->close();
}

std::int64_t RealtimeWakeSignal::consecutiveFailures() const {
    std::lock_guard lock(mutex_);
    return consecutiveFailures_;
}

bool RealtimeWakeSignal::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void RealtimeWakeSignal::run(std::stop_token stop) {
    while (!stop.stop_requested() && !isStopped()) {
        // Credentials are asked for anew before each connection, so a redial joins with the
        // current token and workspace. Having none is no failure: the loop waits 30 s and leaves
        // the back-off count alone.
        const auto credentials = credentials_();
        if (!credentials) {
            if (!sleeper_->sleep(credentialsWait, stop)) {
                return;
            }
            continue;
        }
        std::shared_ptr<RealtimeSocket> socket;
        try {
            socket = connect_(configuration_.socketURL, stop);
        } catch (const std::exception&) {
            // A failed connect is followed by the back-off like any other end.
        }
        if (socket) {
            {
                std::lock_guard lock(mutex_);
                if (!stopped_ && !stop.stop_requested()) {
                    currentSocket_ = socket;
                }
            }
            // Covers a stop that came while connecting, when stop() had no socket to close yet.
            if (isStopped() || stop.stop_requested()) {
                socket->close();
                return;
            }
            try {
                session(socket, *credentials);
            } catch (const std::exception&) {
                // The join could not be sent: the connection ended.
            }
        }
        // Also reached after a failed connect, when there is nothing to drop. Forgetting the
        // socket before the wait makes reconnectNow() do nothing during the back-off.
        dropSocket();
        if (stop.stop_requested() || isStopped() || !waitBeforeRedial(stop)) {
            return;
        }
    }
}

void RealtimeWakeSignal::dropSocket() {
    std::shared_ptr<RealtimeSocket> socket;
    {
        std::lock_guard lock(mutex_);
        socket = std::move(currentSocket_);
    }
    if (socket) {
        socket->close();
    }
}

// A redial asked for by reconnectNow() draws from 1 to 2 s and uses up its flag; any other end
// raises the count first, so the first failure draws from backoffRange(1), also 1 to 2 s, and the
// second from 1 to 4 s.
bool RealtimeWakeSignal::waitBeforeRedial(const std::stop_token& stop) {
    Range range{backoffFloor, 2};
    {
        std::lock_guard lock(mutex_);
        if (deliberateRedial_) {
            deliberateRedial_ = false;
        } else {
            ++consecutiveFailures_;
            range = backoffRange(consecutiveFailures_);
        }
    }
    return sleeper_->sleep(jitter_(range.lower, range.upper), stop);
}

void RealtimeWakeSignal::session(const std::shared_ptr<RealtimeSocket>& socket,
                                 const Credentials& credentials) {
    {
        // State of the previous connection must not leak into this one: the join has to be
        // announced again, and the first broadcast must pass whatever the time of the last ping.
        std::lock_guard lock(mutex_);
        subscribedThisConnection_ = false;
        lastPingAt_.reset();
        deliberateRedial_ = false;
    }
    // Sent outside the try below, so a failure leaves session() and is caught in run(), which
    // drops the socket and backs off.
    socket->send(joinFrame(credentials.accessToken, credentials.orgId));
    // Shared with the beat function, which the socket may still hold after session() returns; for
    // the same reason the function captures the counter and not this object.
    auto beats = std::make_shared<OutstandingBeats>();
    // The socket's own thread keeps the time, so that a beat wakes it once for the timer and the
    // write together; the connection ends once the server leaves too many beats unanswered.
    socket->beatEvery(std::chrono::duration<double>(configuration_.heartbeatInterval),
                      [beats]() -> std::optional<std::string> {
                          // With a limit of 2, two beats may go unanswered; the third in a row
                          // counts 3, sends nothing and so closes the socket, which ends the
                          // receive loop.
                          if (beats->add() > heartbeatLimit) {
                              return std::nullopt;
                          }
                          return heartbeatFrame();
                      });
    try {
        // A standard exception from a callback is caught here as well and ends the connection like
        // a failed receive.
        for (;;) {
            const auto kind = classify(socket->receive());
            if (kind == Incoming::joinRefused || kind == Incoming::closed) {
                break;
            }
            if (kind == Incoming::joined) {
                onJoined();
            } else if (kind == Incoming::heartbeatReply) {
                beats->reset();
                onHeartbeatReply();
            } else if (kind == Incoming::meetingsBroadcast) {
                onBroadcast();
            }
        }
    } catch (const std::exception&) {
        // A failed receive (a closed socket included) ends the connection.
    }
    socket->close();
}

void RealtimeWakeSignal::onJoined() {
    {
        std::lock_guard lock(mutex_);
        // A repeated join reply on the same connection is ignored, so the callback runs once for
        // each connection.
        if (subscribedThisConnection_) {
            return;
        }
        subscribedThisConnection_ = true;
    }
    if (onSubscribed_) {
        onSubscribed_();
    }
}

void RealtimeWakeSignal::onHeartbeatReply() {
    std::lock_guard lock(mutex_);
    // Only a heartbeat reply clears the count, not a join: a server that accepts joins but soon
    // drops the connection still meets a growing back-off.
    consecutiveFailures_ = 0;
}

void RealtimeWakeSignal::onBroadcast() {
    const double now = clock_->now();
    {
        std::lock_guard lock(mutex_);
        // The window runs from the last ping let through, and a broadcast inside it is dropped,
        // not deferred. With broadcasts at 10, 13 and 15 s, those at 10 and 15 ping; the one at 13
        // does not move the window.
        if (lastPingAt_ && now - *lastPingAt_ < pingDebounce) {
            return;
        }
        lastPingAt_ = now;
    }
    if (onPing_) {
        onPing_();
    }
}

}  // namespace ruzovired
