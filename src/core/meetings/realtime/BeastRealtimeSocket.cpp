#include "meetings/realtime/BeastRealtimeSocket.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "auth/Utf8.h"

namespace ruzovired {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using ErrorCode = beast::error_code;

namespace {

// How long a closing handshake may take before the connection is dropped.
constexpr auto kRealtimeCloseTimeout = std::chrono::seconds(2);

// How many texts the I/O thread reads ahead of receive(); past it the socket waits for its reader.
constexpr std::size_t kRealtimeReadAhead = 16;

bool isIpLiteral(const std::string& host) {
    ErrorCode error;
    net::ip::make_address(host, error);
    return !error;
}

}  // namespace

struct BeastRealtimeSocket::Impl {
    using Strand = net::strand<net::io_context::executor_type>;
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    explicit Impl(const std::optional<std::filesystem::path>& trustedAuthority) {
        tls.set_verify_mode(net::ssl::verify_peer);
        if (trustedAuthority) {
            tls.load_verify_file(trustedAuthority->string());
        } else {
            tls.set_default_verify_paths();
        }
        ws.emplace(strand, tls);
        ws->read_message_max(longestMessageBytes);
        thread = std::thread([this] { io.run(); });
    }

    // Lets a closing handshake under way finish (for a bounded time, so that the going-away frame
    // reaches the server), then drops the connection and stops at once.
    ~Impl() {
        {
            std::unique_lock lock(closeMutex);
            closeChanged.wait_for(lock, kRealtimeCloseTimeout, [this] { return !closed || closeFinished; });
        }
        net::post(strand, [this] {
            beast::get_lowest_layer(*ws).close();
            io.stop();
        });
        thread.join();
    }

    // Starts `operation` on the strand and waits for the error it reports to its `done`.
    ErrorCode onStrand(const std::function<void(std::function<void(ErrorCode)>)>& operation) {
        std::promise<ErrorCode> finished;
        auto result = finished.get_future();
        net::post(strand, [&] { operation([&finished](ErrorCode error) { finished.set_value(error); }); });
        return result.get();
    }

    void abortConnect() {
        net::post(strand, [this] {
            resolver.cancel();
            beast::get_lowest_layer(*ws).close();
        });
    }

    void connect(const Url& url, const std::stop_token& stop, bool loopbackOnly);
    // Starts the next read unless one is under way, one failed, or enough texts wait already.
    void readAheadLocked();
    // On the strand: one read, whose handler starts the next while the reader keeps up, so that the
    // I/O thread wakes once per incoming frame and never for a receive() that merely waits.
    void readNext();
    void onRead(ErrorCode error);
    // On the strand: queues a text; the stream takes one write at a time, so they go out in turn.
    void write(std::string text, std::function<void(ErrorCode)> done);
    void writeFront();
    // On the strand: waits out the interval, then sends the beat's text or closes.
    void scheduleBeat();
    // Fails every receive at once and ends the connection with a closing handshake.
    void close();

    net::io_context io;
    net::executor_work_guard<net::io_context::executor_type> work{io.get_executor()};
    Strand strand{net::make_strand(io)};
    net::ssl::context tls{net::ssl::context::tls_client};
    tcp::resolver resolver{strand};
    std::optional<Stream> ws;
    beast::flat_buffer buffer;
    // Set by close() and by the reads; receive() waits on it.
    std::mutex closeMutex;
    std::condition_variable closeChanged;
    bool closed = false;
    bool closeFinished = false;
    std::deque<std::string> arrived;
    bool reading = false;
    bool readFailed = false;
    // The texts to write, the one being written first (the strand's alone).
    struct Outgoing {
        std::string text;
        std::function<void(ErrorCode)> done;
    };
    std::deque<Outgoing> outgoing;
    // The keep-alive's timer and what it sends (the strand's alone).
    net::steady_timer beatTimer{strand};
    std::chrono::steady_clock::duration beatInterval{};
    Beat beat;
    std::thread thread;
};

namespace {

// The resolved addresses that are loopback ones, for a peer that must stay on this machine.
tcp::resolver::results_type loopbackEndpoints(const tcp::resolver::results_type& endpoints,
                                              const std::string& host, const std::string& port) {
    std::vector<tcp::endpoint> kept;
    for (const auto& entry : endpoints) {
        if (entry.endpoint().address().is_loopback()) {
            kept.push_back(entry.endpoint());
        }
    }
    return tcp::resolver::results_type::create(kept.begin(), kept.end(), host, port);
}

}  // namespace

void BeastRealtimeSocket::Impl::connect(const Url& url, const std::stop_token& stop, bool loopbackOnly) {
    if (url.scheme() != "wss") {
        throw RealtimeSocketError("the realtime socket speaks only wss");
    }
    const std::string& host = url.host();
    const std::string port = std::to_string(url.port().value_or(443));
    auto& layer = ws->next_layer();
    if (!isIpLiteral(host) && !SSL_set_tlsext_host_name(layer.native_handle(), host.c_str())) {
        throw RealtimeSocketError("the realtime socket could not name its host for TLS");
    }
    layer.set_verify_callback(net::ssl::host_name_verification(host));
    websocket::stream_base::timeout timeouts{std::chrono::seconds(connectTimeoutSeconds),
                                             websocket::stream_base::none(), false};
    ws->set_option(timeouts);

    net::steady_timer deadline(strand, std::chrono::seconds(connectTimeoutSeconds));
    deadline.async_wait([this](ErrorCode error) {
        if (!error) {
            abortConnect();
        }
    });
    std::stop_callback onStop(stop, [this] { abortConnect(); });
    const std::string hostHeader = url.port() ? host + ":" + port : host;
    const std::string target = url.path() + (url.query().empty() ? "" : "?" + url.query());
    const auto error = onStrand([&](std::function<void(ErrorCode)> done) {
        resolver.async_resolve(host, port,
                               [&, done](ErrorCode resolved, tcp::resolver::results_type endpoints) {
                                   if (resolved) {
                                       return done(resolved);
                                   }
                                   if (loopbackOnly) {
                                       endpoints = loopbackEndpoints(endpoints, host, port);
                                   }
                                   beast::get_lowest_layer(*ws).async_connect(
                                       endpoints, [&, done](ErrorCode connected, const auto&) {
                                           if (connected) {
                                               return done(connected);
                                           }
                                           ws->next_layer().async_handshake(
                                               net::ssl::stream_base::client, [&, done](ErrorCode secured) {
                                                   if (secured) {
                                                       return done(secured);
                                                   }
                                                   ws->async_handshake(hostHeader, target, done);
                                               });
                                       });
                               });
    });
    onStrand([&deadline](std::function<void(ErrorCode)> done) {
        deadline.cancel();
        done({});
    });
    if (error || stop.stop_requested()) {
        throw RealtimeSocketError("the realtime socket could not connect");
    }
    timeouts.handshake_timeout = kRealtimeCloseTimeout;
    onStrand([&](std::function<void(ErrorCode)> done) {
        ws->set_option(timeouts);
        done({});
    });
}

std::shared_ptr<RealtimeSocket> BeastRealtimeSocket::connect(
    const Url& url, std::stop_token stop, std::optional<std::filesystem::path> trustedAuthority) {
    std::unique_ptr<Impl> impl;
    try {
        impl = std::make_unique<Impl>(trustedAuthority);
    } catch (const boost::system::system_error&) {
        throw RealtimeSocketError("the realtime socket could not load its trusted authorities");
    }
    impl->connect(url, stop, false);
    return std::shared_ptr<RealtimeSocket>(new BeastRealtimeSocket(std::move(impl)));
}

std::shared_ptr<RealtimeSocket> BeastRealtimeSocket::connect(const Url& url, std::stop_token stop,
                                                             const DevelopmentTrust& trust) {
    const auto authority = trust.authorityFor(url.host());
    std::unique_ptr<Impl> impl;
    try {
        impl = std::make_unique<Impl>(authority);
    } catch (const boost::system::system_error&) {
        throw RealtimeSocketError("the realtime socket could not load its trusted authorities");
    }
    impl->connect(url, stop, authority.has_value());
    return std::shared_ptr<RealtimeSocket>(new BeastRealtimeSocket(std::move(impl)));
}

BeastRealtimeSocket::BeastRealtimeSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BeastRealtimeSocket::~BeastRealtimeSocket() = default;

void BeastRealtimeSocket::send(const std::string& text) {
    {
        std::lock_guard lock(impl_->closeMutex);
        if (impl_->closed) {
            throw RealtimeSocketError("the realtime socket is closed");
        }
    }
    const auto error =
        impl_->onStrand([&](std::function<void(ErrorCode)> done) { impl_->write(text, std::move(done)); });
    if (error) {
        throw RealtimeSocketError("the realtime socket could not send");
    }
}

void BeastRealtimeSocket::sendWithoutWaiting(const std::string& text) {
    Impl* impl = impl_.get();
    {
        std::lock_guard lock(impl->closeMutex);
        if (impl->closed) {
            throw RealtimeSocketError("the realtime socket is closed");
        }
    }
    net::post(impl->strand, [impl, text]() mutable {
        impl->write(std::move(text), [impl](ErrorCode error) {
            if (error) {
                impl->close();
            }
        });
    });
}

void BeastRealtimeSocket::beatEvery(std::chrono::duration<double> interval, Beat beat) {
    Impl* impl = impl_.get();
    net::post(impl->strand, [impl, interval, beat = std::move(beat)]() mutable {
        impl->beat = std::move(beat);
        impl->beatInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        impl->scheduleBeat();
    });
}

void BeastRealtimeSocket::Impl::scheduleBeat() {
    beatTimer.expires_after(beatInterval);
    beatTimer.async_wait([this](ErrorCode error) {
        {
            // A close that came first cancels the timer, but may find its handler queued already.
            std::lock_guard lock(closeMutex);
            if (error || closed) {
                return;
            }
        }
        auto text = beat();
        if (!text) {
            close();
            return;
        }
        write(std::move(*text), [this](ErrorCode failed) {
            if (failed) {
                close();
            }
        });
        scheduleBeat();
    });
}

void BeastRealtimeSocket::Impl::write(std::string text, std::function<void(ErrorCode)> done) {
    outgoing.push_back({std::move(text), std::move(done)});
    if (outgoing.size() == 1) {
        writeFront();
    }
}

void BeastRealtimeSocket::Impl::writeFront() {
    ws->text(true);
    ws->async_write(net::buffer(outgoing.front().text), [this](ErrorCode error, std::size_t) {
        const auto done = std::move(outgoing.front().done);
        outgoing.pop_front();
        if (!outgoing.empty()) {
            writeFront();
        }
        done(error);
    });
}

std::string BeastRealtimeSocket::receive() {
    Impl* impl = impl_.get();
    std::unique_lock lock(impl->closeMutex);
    if (impl->closed) {
        throw RealtimeSocketError("the realtime socket is closed");
    }
    impl->readAheadLocked();
    // Closing fails the wait at once; the read under way ends with the closing handshake.
    impl->closeChanged.wait(lock,
                            [impl] { return !impl->arrived.empty() || impl->readFailed || impl->closed; });
    if (impl->arrived.empty()) {
        throw RealtimeSocketError("the realtime socket could not receive");
    }
    std::string message = std::move(impl->arrived.front());
    impl->arrived.pop_front();
    return message;
}

void BeastRealtimeSocket::Impl::readAheadLocked() {
    if (reading || readFailed || arrived.size() >= kRealtimeReadAhead) {
        return;
    }
    reading = true;
    net::post(strand, [this] { readNext(); });
}

void BeastRealtimeSocket::Impl::readNext() {
    buffer.clear();
    ws->async_read(buffer, [this](ErrorCode error, std::size_t) { onRead(error); });
}

void BeastRealtimeSocket::Impl::onRead(ErrorCode error) {
    bool again = false;
    bool delivered = false;
    {
        std::lock_guard lock(closeMutex);
        if (error) {
            readFailed = true;
            delivered = true;
        } else {
            std::string message = beast::buffers_to_string(buffer.data());
            // A binary frame counts only when it is text in all but name.
            if (!ws->got_binary() || isValidUtf8(message)) {
                arrived.push_back(std::move(message));
                delivered = true;
            }
            again = !closed && arrived.size() < kRealtimeReadAhead;
        }
        reading = again;
    }
    if (delivered) {
        closeChanged.notify_all();
    }
    if (again) {
        readNext();
    }
}

void BeastRealtimeSocket::close() {
    impl_->close();
}

void BeastRealtimeSocket::Impl::close() {
    {
        std::lock_guard lock(closeMutex);
        if (closed) {
            return;
        }
        closed = true;
    }
    closeChanged.notify_all();
    // Holds the state, not the socket object: the state outlives the I/O thread that runs this.
    net::post(strand, [this] {
        beatTimer.cancel();
        ws->async_close(websocket::close_code::going_away, [this](ErrorCode) {
            beast::get_lowest_layer(*ws).close();
            {
                std::lock_guard lock(closeMutex);
                closeFinished = true;
            }
            closeChanged.notify_all();
        });
    });
}

}  // namespace ruzovired
