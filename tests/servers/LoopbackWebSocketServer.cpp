#include "servers/LoopbackWebSocketServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace ruzovired::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

namespace {

// The server's reply to one client frame, if any.
std::optional<std::string> channelReply(const std::string& frame, const std::optional<std::string>& joinReply,
                                        bool heartbeatReplies) {
    // The last two arguments mean no callback and no exceptions: malformed text gives a discarded
    // value, which is not an object and so gets no reply, just like an array.
    const auto parsed = nlohmann::json::parse(frame, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    const auto event = parsed.value("event", std::string());
    // While no join reply is set, joins go unanswered. Otherwise the reply echoes the client's
    // topic, but its ref is fixed at "1" whatever the frame carried.
    if (event == "phx_join" && joinReply) {
        return nlohmann::json{{"topic", parsed.value("topic", "")},
                              {"event", "phx_reply"},
                              {"ref", "1"},
                              {"payload", {{"status", *joinReply}, {"response", nlohmann::json::object()}}}}
            .dump();
    }
    if (event == "heartbeat" && heartbeatReplies) {
        return nlohmann::json{{"topic", "phoenix"},
                              {"event", "phx_reply"},
                              {"ref", "hb"},
                              {"payload", {{"status", "ok"}, {"response", nlohmann::json::object()}}}}
            .dump();
    }
    return std::nullopt;
}

RecordedRequest recordedHttp(const http::request<http::string_body>& request) {
    RecordedRequest recorded{
        std::string(request.method_string()), std::string(request.target()), {}, request.body()};
    // Walks every field in the message, so a repeated header gives several entries.
    for (const auto& field : request) {
        recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    return recorded;
}

// Uses the answer's status, headers and body; the fields for holding, dropping and pacing have no
// effect on this server.
http::response<http::string_body> httpResponse(const LoopbackAnswer& answer, unsigned version,
                                               bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
    // set() replaces, so a Content-Type among the answer's headers overrides this default, and a
    // name given twice keeps its last value.
    response.set(http::field::content_type, "text/plain");
    for (const auto& [name, value] : answer.headers) {
        response.set(name, value);
    }
    response.body() = answer.body;
    response.keep_alive(keepAlive);
    // Sets Content-Length from the body, so it must come after the body is assigned.
    response.prepare_payload();
    return response;
}

}  // namespace

// One accepted connection; lives as long as an operation of it is pending.
class LoopbackWebSocketSession : public std::enable_shared_from_this<LoopbackWebSocketSession> {
  public:
    using Reply = std::function<std::optional<std::string>(const std::string&)>;
    using Recorder = std::function<void(const std::function<void(LoopbackWebSocketServer::Connection&)>&)>;
    using Answer = std::function<LoopbackAnswer(const RecordedRequest&)>;

    // Starts nothing itself: shared_from_this() works once a shared_ptr owns the session, so the
    // first operation waits for start().
    LoopbackWebSocketSession(tcp::socket socket, net::ssl::context& tls, Reply reply, Recorder recorder,
                             Answer answer)
        : ws_(std::move(socket), tls),
          reply_(std::move(reply)),
          recorder_(std::move(recorder)),
          answer_(std::move(answer)) {}

    void start() {
        // `self` in each handler keeps the session alive until that handler has run. A path that
        // starts no further operation lets the session go, and its socket closes with it.
        ws_.next_layer().async_handshake(net::ssl::stream_base::server,
                                         [self = shared_from_this()](auto error) {
                                             if (error) {
                                                 return self->end();
                                             }
                                             self->readRequest();
                                         });
    }

    // To be called on the I/O thread, since nothing guards outbox_ and writing_. A websocket
    // stream allows one write at a time, so a frame queued during a write waits for writeNext() to
    // reach it.
    void queue(bool binary, std::string bytes) {
        outbox_.emplace_back(binary, std::move(bytes));
        if (!writing_) {
            writeNext();
        }
    }

    void closeFromServer() {
        // The handler has nothing to do but keep the session alive; the pending read fails when
        // the connection closes and reports the end.
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](auto) {});
    }

    // Closes the TCP socket underneath, with no websocket or TLS closing exchange. Pending
    // operations then finish with an error.
    void drop() { beast::get_lowest_layer(ws_).close(); }

  private:
    // The opening request: a websocket upgrade, or a plain request answered over HTTP.
    void readRequest() {
        // On a connection kept alive the previous request is still in here, and the next one must
        // be read into an empty message.
        request_ = {};
        // Bytes received beyond the end of this request stay in buffer_ for the next read.
        http::async_read(ws_.next_layer(), buffer_, request_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (error) {
                                 return self->end();
                             }
                             if (websocket::is_upgrade(self->request_)) {
                                 // The upgrade request has already been taken off the stream, so
                                 // it is passed in instead of being read again.
                                 return self->ws_.async_accept(self->request_, [self](auto accepted) {
                                     accepted ? self->end() : self->read();
                                 });
                             }
                             self->answerRequest();
                         });
    }

    void answerRequest() {
        // async_write refers to the message without copying it, so the handler holds the shared
        // pointer until the write is done. The responder behind answer_ runs on the I/O thread,
        // and the other connections stand still until it returns.
        auto response = std::make_shared<http::response<http::string_body>>(
            httpResponse(answer_(recordedHttp(request_)), request_.version(), request_.keep_alive()));
        http::async_write(ws_.next_layer(), *response,
                          [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                              // keep_alive follows the request: a client that asked to close is
                              // done after one answer, and others may send another request, even
                              // an upgrade.
                              if (error || !response->keep_alive()) {
                                  return self->end();
                              }
                              self->readRequest();
                          });
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                // This error means a proper closing exchange, which is when a close code is
                // recorded. After any other error, such as a broken connection, closeCode is left
                // untouched.
                if (error == websocket::error::closed) {
                    const int code = self->ws_.reason().code;
                    self->recorder_([code](auto& connection) { connection.closeCode = code; });
                }
                return self->end();
            }
            auto frame = beast::buffers_to_string(self->buffer_.data());
            // The next read appends to what the buffer holds, so without this the following frame
            // would arrive joined to this one.
            self->buffer_.consume(self->buffer_.size());
            // Recorded before reply_ runs, so the frame is already in connections() when a frame
            // observer sees it.
            self->recorder_([frame](auto& connection) { connection.frames.push_back(frame); });
            if (auto answer = self->reply_(frame)) {
                self->queue(false, std::move(*answer));
            }
            self->read();
        });
    }

    void writeNext() {
        if (outbox_.empty()) {
            writing_ = false;
            return;
        }
        writing_ = true;
        // The mode applies to the message written next, so it is set again for each frame; text
        // and binary frames can be mixed in the queue.
        ws_.binary(outbox_.front().first);
        // The buffer points into the string at the front of the queue, so the frame is popped in
        // the handler and not before. Adding to the back of a deque leaves that string where it
        // is.
        ws_.async_write(net::buffer(outbox_.front().second),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->outbox_.pop_front();
                            if (error) {
                                self->writing_ = false;
                                return;
                            }
                            self->writeNext();
                        });
    }

    void end() {
        recorder_([](auto& connection) { connection.ended = true; });
    }

    websocket::stream<beast::ssl_stream<tcp::socket>> ws_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    std::deque<std::pair<bool, std::string>> outbox_;
    bool writing_ = false;
    Reply reply_;
    Recorder recorder_;
    Answer answer_;
};

struct LoopbackWebSocketServer::Impl {
    Impl(LoopbackWebSocketServer& owner, const LoopbackCertificate& certificate, int port) : owner(owner) {
        tls.use_certificate_chain(net::buffer(certificate.certificatePem));
        tls.use_private_key(net::buffer(certificate.keyPem), net::ssl::context::pem);
        acceptor.open(tcp::v4());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        beast::error_code error;
        // Port 0 lets the kernel choose a free one. The error is taken by value so that the
        // exception can name the port.
        acceptor.bind({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, error);
        if (error) {
            throw std::runtime_error("loopback websocket server could not bind 127.0.0.1:" +
                                     std::to_string(port) + ": " + error.message());
        }
        acceptor.listen();
        // Queues the first accept, which nothing handles until the I/O thread runs. It also gives
        // run() pending work, without which run() would return at once.
        accept();
    }

    void accept() {
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            // Ends the chain of accepts, for example when the acceptor has been closed.
            if (error) {
                return;
            }
            // A refused client is closed before the TLS handshake and gets no entry in
            // connections_. The notification lets a waiting test look again.
            if (owner.takeRefusal()) {
                beast::error_code ignored;
                socket.close(ignored);
                owner.changed_.notify_all();
                return accept();
            }
            std::size_t index = 0;
            {
                std::lock_guard lock(owner.mutex_);
                // The session reports under this index for its whole life. Entries are only
                // appended, so the index stays valid.
                index = owner.connections_.size();
                owner.connections_.emplace_back();
            }
            owner.changed_.notify_all();
            auto session = std::make_shared<LoopbackWebSocketSession>(
                std::move(socket), tls,
                [this](const std::string& frame) {
                    FrameObserver observer;
                    std::optional<std::string> reply;
                    {
                        // The observer is called after the lock is released, so that it may use
                        // this server's own methods. The reply is worked out first, so a
                        // setJoinReply() from inside the observer counts from the next frame on.
                        std::lock_guard lock(owner.mutex_);
                        observer = owner.frameObserver_;
                        reply = channelReply(frame, owner.joinReply_, owner.heartbeatReplies_);
                    }
                    if (observer) {
                        observer(frame);
                    }
                    return reply;
                },
                [this, index](const auto& change) { owner.record(index, change); },
                [this](const RecordedRequest& request) { return owner.answerHttp(request); });
            // A weak pointer, so that the list does not keep finished sessions alive; their
            // entries remain and lock() gives null for them.
            sessions.push_back(session);
            session->start();
            accept();
        });
    }

    // Runs `action` on the I/O thread with the newest session, if it still exists.
    void withNewest(std::function<void(LoopbackWebSocketSession&)> action) {
        net::post(io, [this, action = std::move(action)] {
            if (sessions.empty()) {
                return;
            }
            // If the newest session has ended, the action is dropped and not passed on to an older
            // connection.
            if (auto session = sessions.back().lock()) {
                action(*session);
            }
        });
    }

    LoopbackWebSocketServer& owner;
    // Declared before the acceptor, which is built from it and has to be destroyed before it.
    net::io_context io;
    net::ssl::context tls{net::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<LoopbackWebSocketSession>> sessions;
    std::thread thread;
};

LoopbackWebSocketServer::LoopbackWebSocketServer(const LoopbackCertificate& certificate, int port)
    : impl_(std::make_unique<Impl>(*this, certificate, port)) {
    // For port 0 the bound socket is what knows the real number.
    port_ = impl_->acceptor.local_endpoint().port();
    // Started in the constructor's body, when all members of the server exist, because the
    // handlers use them from their first run.
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

LoopbackWebSocketServer::~LoopbackWebSocketServer() {
    net::post(impl_->io, [this] {
        impl_->acceptor.close();
        for (const auto& weak : impl_->sessions) {
            if (auto session = weak.lock()) {
                session->drop();
            }
        }
    });
    impl_->io.stop();
    // Waits for a handler that is still running, so that none uses the members while they are
    // destroyed.
    impl_->thread.join();
}

std::string LoopbackWebSocketServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void LoopbackWebSocketServer::setJoinReply(std::optional<std::string> status) {
    std::lock_guard lock(mutex_);
    // nullopt leaves joins unanswered; any other text becomes the status in the replies to joins
    // read from now on.
    joinReply_ = std::move(status);
}

void LoopbackWebSocketServer::setHeartbeatReplies(bool on) {
    std::lock_guard lock(mutex_);
    heartbeatReplies_ = on;
}

void LoopbackWebSocketServer::respondToHttp(HttpResponder responder) {
    std::lock_guard lock(mutex_);
    httpResponder_ = std::move(responder);
}

void LoopbackWebSocketServer::observeFrames(FrameObserver observer) {
    std::lock_guard lock(mutex_);
    frameObserver_ = std::move(observer);
}

LoopbackAnswer LoopbackWebSocketServer::answerHttp(const RecordedRequest& request) const {
    // Copied so that the responder runs without the lock and may call back into this server. With
    // none set, every plain request gets a 400.
    HttpResponder responder;
    {
        std::lock_guard lock(mutex_);
        responder = httpResponder_;
    }
    return responder ? responder(request) : LoopbackAnswer::withStatus(400);
}

void LoopbackWebSocketServer::refuseConnections(int count) {
    std::lock_guard lock(mutex_);
    // Replaces what was left of an earlier count, while refused_ keeps its total. With 2, the next
    // two connections are refused and the third is served.
    toRefuse_ = count;
}

int LoopbackWebSocketServer::refusedConnections() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

bool LoopbackWebSocketServer::takeRefusal() {
    std::lock_guard lock(mutex_);
    if (toRefuse_ == 0) {
        return false;
    }
    --toRefuse_;
    ++refused_;
    return true;
}

void LoopbackWebSocketServer::sendText(const std::string& text) {
    // The text is copied because the action runs later on the I/O thread. Actions run in the order
    // they were posted, so frames leave in the order of the calls.
    impl_->withNewest([text](auto& session) { session.queue(false, text); });
}

void LoopbackWebSocketServer::sendBinary(const std::string& bytes) {
    impl_->withNewest([bytes](auto& session) { session.queue(true, bytes); });
}

void LoopbackWebSocketServer::closeNewest() {
    impl_->withNewest([](auto& session) { session.closeFromServer(); });
}

std::vector<LoopbackWebSocketServer::Connection> LoopbackWebSocketServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<std::string> LoopbackWebSocketServer::allFrames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> frames;
    for (const auto& connection : connections_) {
        // Grouped by connection in the order they were accepted, so frames of two connections open
        // at once are not in order of arrival.
        frames.insert(frames.end(), connection.frames.begin(), connection.frames.end());
    }
    return frames;
}

bool LoopbackWebSocketServer::waitUntil(const std::function<bool(const std::vector<Connection>&)>& condition,
                                        std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition runs with mutex_ held, so it must judge by the connections passed to it;
    // calling connections() or allFrames() from inside would lock the mutex twice.
    return changed_.wait_for(lock, limit, [&] { return condition(connections_); });
}

void LoopbackWebSocketServer::record(std::size_t connection, const std::function<void(Connection&)>& change) {
    {
        std::lock_guard lock(mutex_);
        // The change is applied under the lock, so a reader sees it whole, and like a wait
        // condition it must not call methods that lock mutex_.
        change(connections_.at(connection));
    }
    changed_.notify_all();
}

}  // namespace ruzovired::testing
