#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/Patience.h"
#include "servers/LoopbackCertificate.h"
#include "servers/LoopbackServer.h"

namespace ruzovired::testing {

// A websocket server over TLS on 127.0.0.1 at a free port (or the one given) that plays the auth
// provider's realtime service: it answers the channel join with the scripted status (or not at all)
// and heartbeats when told to, sends what the test asks on the newest connection and records every
// frame, connection and close code. A request that asks for no websocket goes to the HTTP responder,
// when there is one, and is refused with 400 otherwise. All I/O, the responder's calls included,
// runs on one thread of its own; every method is safe from any thread.
class LoopbackWebSocketServer {
  public:
    using HttpResponder = std::function<LoopbackAnswer(const RecordedRequest&)>;
    using FrameObserver = std::function<void(const std::string& frame)>;

    // One connection as the server saw it.
    struct Connection {
        std::vector<std::string> frames;
        // The close code the client sent, once it closed.
        std::optional<int> closeCode;
        bool ended = false;
    };

    // Throws std::runtime_error when the port is taken.
    explicit LoopbackWebSocketServer(const LoopbackCertificate& certificate, int port = 0);
    ~LoopbackWebSocketServer();
    LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
    LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>", the base a socket URL is formed from.
    std::string baseURL() const;

    // "ok", "error", or nothing to leave the join unanswered; "ok" at first.
    void setJoinReply(std::optional<std::string> status);
    void setHeartbeatReplies(bool on);
    // Answers plain HTTPS requests on the same port; held and dropped answers are not supported.
    void respondToHttp(HttpResponder responder);
    // Told of each text or binary frame a client sends, on the server's thread, before its reply.
    void observeFrames(FrameObserver observer);
    // Closes the next `count` accepted sockets before any handshake, as a service that is down
    // would; they are counted, not recorded as connections.
    void refuseConnections(int count);
    // How many sockets were closed so far.
    int refusedConnections() const;

    // To the newest connection.
    void sendText(const std::string& text);
    void sendBinary(const std::string& bytes);
    // Closes the newest connection from the server's side (code 1000).
    void closeNewest();

    std::vector<Connection> connections() const;
    // Every frame of every connection, in order.
    std::vector<std::string> allFrames() const;
    // Waits (for at most `limit`) until the condition on the connections holds; returns whether it did.
    bool waitUntil(const std::function<bool(const std::vector<Connection>&)>& condition,
                   std::chrono::milliseconds limit = ruzovired::testing::kPatience) const;

  private:
    struct Impl;
    friend struct Impl;

    void record(std::size_t connection, const std::function<void(Connection&)>& change);
    // Whether the socket just accepted is to be closed at once.
    bool takeRefusal();
    LoopbackAnswer answerHttp(const RecordedRequest& request) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Connection> connections_;
    std::optional<std::string> joinReply_ = "ok";
    bool heartbeatReplies_ = false;
    HttpResponder httpResponder_;
    FrameObserver frameObserver_;
    int toRefuse_ = 0;
    int refused_ = 0;
    int port_ = 0;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ruzovired::testing
