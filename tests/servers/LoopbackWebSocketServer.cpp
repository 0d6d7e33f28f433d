#include "servers/LoopbackWebSocketServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace ruzovired::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

namespace {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* value) const { Free(value); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificateHandle = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using BioHandle = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using ExtensionHandle = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

void requireOpenSsl(bool ok, const char* step) {
    if (!ok) {
        throw std::runtime_error(std::string("making the test certificate failed at ") + step);
    }
}

void addCertificateExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    ExtensionHandle extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    requireOpenSsl(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

template <typename Write>
std::string pemText(Write write) {
    BioHandle bio(BIO_new(BIO_s_mem()));
    requireOpenSsl(bio != nullptr && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return {data, static_cast<std::size_t>(length)};
}

// The server's reply to one client frame, if any.
std::optional<std::string> channelReply(const std::string& frame, const std::optional<std::string>& joinReply,
                                        bool heartbeatReplies) {
    const auto parsed = nlohmann::json::parse(frame, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    const auto event = parsed.value("event", std::string());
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

}  // namespace

LoopbackCertificate LoopbackCertificate::make() {
    KeyHandle key(EVP_EC_gen("P-256"));
    requireOpenSsl(key != nullptr, "key");
    CertificateHandle certificate(X509_new());
    requireOpenSsl(certificate != nullptr, "certificate");
    X509* x = certificate.get();
    unsigned char serial[8];
    requireOpenSsl(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7f;
    long serialNumber = 0;
    for (const unsigned char byte : serial) {
        serialNumber = (serialNumber << 8) | byte;
    }
    requireOpenSsl(
        X509_set_version(x, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(x), serialNumber) == 1,
        "serial");
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86'400);
    requireOpenSsl(X509_set_pubkey(x, key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    requireOpenSsl(X509_set_issuer_name(x, name) == 1, "issuer");
    addCertificateExtension(x, NID_basic_constraints, "critical,CA:TRUE");
    addCertificateExtension(x, NID_subject_alt_name, "IP:127.0.0.1");
    requireOpenSsl(X509_sign(x, key.get(), EVP_sha256()) > 0, "signature");
    return {pemText([x](BIO* bio) { return PEM_write_bio_X509(bio, x); }), pemText([&key](BIO* bio) {
                return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

void LoopbackCertificate::writeAuthority(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary) << certificatePem;
}

// One accepted connection; lives as long as an operation of it is pending.
class LoopbackWebSocketSession : public std::enable_shared_from_this<LoopbackWebSocketSession> {
  public:
    using Reply = std::function<std::optional<std::string>(const std::string&)>;
    using Recorder = std::function<void(const std::function<void(LoopbackWebSocketServer::Connection&)>&)>;

    LoopbackWebSocketSession(tcp::socket socket, net::ssl::context& tls, Reply reply, Recorder recorder)
        : ws_(std::move(socket), tls), reply_(std::move(reply)), recorder_(std::move(recorder)) {}

    void start() {
        ws_.next_layer().async_handshake(
            net::ssl::stream_base::server, [self = shared_from_this()](auto error) {
                if (error) {
                    return self->end();
                }
                self->ws_.async_accept([self](auto accepted) { accepted ? self->end() : self->read(); });
            });
    }

    void queue(bool binary, std::string bytes) {
        outbox_.emplace_back(binary, std::move(bytes));
        if (!writing_) {
            writeNext();
        }
    }

    void closeFromServer() {
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](auto) {});
    }

    void drop() { beast::get_lowest_layer(ws_).close(); }

  private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                if (error == websocket::error::closed) {
                    const int code = self->ws_.reason().code;
                    self->recorder_([code](auto& connection) { connection.closeCode = code; });
                }
                return self->end();
            }
            auto frame = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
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
        ws_.binary(outbox_.front().first);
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
    std::deque<std::pair<bool, std::string>> outbox_;
    bool writing_ = false;
    Reply reply_;
    Recorder recorder_;
};

struct LoopbackWebSocketServer::Impl {
    Impl(LoopbackWebSocketServer& owner, const LoopbackCertificate& certificate) : owner(owner) {
        tls.use_certificate_chain(net::buffer(certificate.certificatePem));
        tls.use_private_key(net::buffer(certificate.keyPem), net::ssl::context::pem);
        acceptor.open(tcp::v4());
        acceptor.bind({net::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        accept();
    }

    void accept() {
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error) {
                return;
            }
            if (owner.takeRefusal()) {
                beast::error_code ignored;
                socket.close(ignored);
                owner.changed_.notify_all();
                return accept();
            }
            std::size_t index = 0;
            {
                std::lock_guard lock(owner.mutex_);
                index = owner.connections_.size();
                owner.connections_.emplace_back();
            }
            owner.changed_.notify_all();
            auto session = std::make_shared<LoopbackWebSocketSession>(
                std::move(socket), tls,
                [this](const std::string& frame) {
                    std::lock_guard lock(owner.mutex_);
                    return channelReply(frame, owner.joinReply_, owner.heartbeatReplies_);
                },
                [this, index](const auto& change) { owner.record(index, change); });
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
            if (auto session = sessions.back().lock()) {
                action(*session);
            }
        });
    }

    LoopbackWebSocketServer& owner;
    net::io_context io;
    net::ssl::context tls{net::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<LoopbackWebSocketSession>> sessions;
    std::thread thread;
};

LoopbackWebSocketServer::LoopbackWebSocketServer(const LoopbackCertificate& certificate)
    : impl_(std::make_unique<Impl>(*this, certificate)) {
    port_ = impl_->acceptor.local_endpoint().port();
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
    impl_->thread.join();
}

std::string LoopbackWebSocketServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

void LoopbackWebSocketServer::setJoinReply(std::optional<std::string> status) {
    std::lock_guard lock(mutex_);
    joinReply_ = std::move(status);
}

void LoopbackWebSocketServer::setHeartbeatReplies(bool on) {
    std::lock_guard lock(mutex_);
    heartbeatReplies_ = on;
}

void LoopbackWebSocketServer::refuseConnections(int count) {
    std::lock_guard lock(mutex_);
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
        frames.insert(frames.end(), connection.frames.begin(), connection.frames.end());
    }
    return frames;
}

bool LoopbackWebSocketServer::waitUntil(const std::function<bool(const std::vector<Connection>&)>& condition,
                                        std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return condition(connections_); });
}

void LoopbackWebSocketServer::record(std::size_t connection, const std::function<void(Connection&)>& change) {
    {
        std::lock_guard lock(mutex_);
        change(connections_.at(connection));
    }
    changed_.notify_all();
}

}  // namespace ruzovired::testing
