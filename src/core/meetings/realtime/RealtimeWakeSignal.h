#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "meetings/realtime/RealtimeSocket.h"
#include "support/Url.h"

namespace ruzovired {

class MonotonicClock;
class Sleeper;

// Keeps one websocket to the auth provider's realtime service, joins the workspace's private
// meetings channel and says when fresh meeting data is worth fetching: once after each connection
// has joined (`onSubscribed`) and for each meetings broadcast, at most once per 5 s (`onPing`).
// Reconnects after any end with a randomised back-off from 1 s up to 60 s. The loop runs on its own
// thread, each connection's heartbeat on the socket's (RealtimeSocket::beatEvery); state is under
// one mutex and the callbacks are called with no lock held. Nothing is logged: frames carry the
// access token. Failures are never reported; they only lead to a reconnect.
class RealtimeWakeSignal {
  public:
    // The kind of one incoming frame.
    enum class Incoming { joinRefused, joined, heartbeatReply, meetingsBroadcast, closed, other };
    // The ways a connection ends on its own.
    enum class WakeSignalError { joinRefused, serverClosed, heartbeatStalled };

    struct Configuration {
        Url socketURL;
        double heartbeatInterval = 25;
    };
    struct Credentials {
        std::string accessToken;
        std::string orgId;
    };
    // Both ends included.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };

    // Opens a socket; throws on failure; a stop request aborts it.
    using Connect = std::function<std::shared_ptr<RealtimeSocket>(const Url& url, std::stop_token stop)>;
    // Nothing while there is no access token or no workspace.
    using CredentialsSource = std::function<std::optional<Credentials>()>;
    using Callback = std::function<void()>;
    // Returns a number in the closed range [lower, upper].
    using Jitter = std::function<double(double lower, double upper)>;

    static constexpr double backoffFloor = 1;
    static constexpr double backoffCap = 60;
    static constexpr double pingDebounce = 5;
    static constexpr double credentialsWait = 30;
    static constexpr int heartbeatLimit = 2;

    // "wss" with the base's host and port, the path "/realtime/v1/websocket" and the query
    // "apikey=<key>&vsn=1.0.0"; nothing when the base does not parse or the result would not.
    static std::optional<Url> socketURL(std::string_view supabaseURL, std::string_view anonKey);
    static std::string joinFrame(std::string_view accessToken, std::string_view orgId);
    static std::string heartbeatFrame();
    // Never fails: anything unexpected is `other`.
    static Incoming classify(std::string_view text);
    // [1, 2^min(n, 16)] capped at 60.
    static Range backoffRange(std::int64_t consecutiveFailures);

    // Without a sleeper the waits are real; without a jitter the draws are uniform. Nothing starts.
    RealtimeWakeSignal(Configuration configuration, Connect connect, CredentialsSource credentials,
                       Callback onSubscribed, Callback onPing, std::shared_ptr<Sleeper> sleeper,
                       Jitter jitter, std::shared_ptr<const MonotonicClock> clock);
    ~RealtimeWakeSignal();
    RealtimeWakeSignal(const RealtimeWakeSignal&) = delete;
    RealtimeWakeSignal& operator=(const RealtimeWakeSignal&) = delete;

    // Starts the loop once in the signal's life; does nothing when started or stopped before.
    void start();
    // For good: ends the loop and closes the socket without waiting on the network.
    void stop();
    // Ends the open connection and redials after 1 to 2 s without counting a failure; does
    // nothing while no socket is open.
    void reconnectNow();

    std::int64_t consecutiveFailures() const;

  private:
    void run(std::stop_token stop);
    // Runs one connection until it ends; throws when the join cannot be sent.
    void session(const std::shared_ptr<RealtimeSocket>& socket, const Credentials& credentials);
    bool isStopped() const;
    void onJoined();
    void onHeartbeatReply();
    void onBroadcast();
    // Closes and forgets the current socket.
    void dropSocket();
    // The wait after a connection ended: true to go on.
    bool waitBeforeRedial(const std::stop_token& stop);

    Configuration configuration_;
    Connect connect_;
    CredentialsSource credentials_;
    Callback onSubscribed_;
    Callback onPing_;
    std::shared_ptr<Sleeper> sleeper_;
    Jitter jitter_;
    std::shared_ptr<const MonotonicClock> clock_;

    mutable std::mutex mutex_;
    std::shared_ptr<RealtimeSocket> currentSocket_;
    bool started_ = false;
    bool stopped_ = false;
    std::int64_t consecutiveFailures_ = 0;
    bool deliberateRedial_ = false;
    bool subscribedThisConnection_ = false;
    std::optional<double> lastPingAt_;

    // Last, so that it is joined before anything it uses goes.
    std::jthread loop_;
};

}  // namespace ruzovired
