#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

namespace ruzovired::testing {

namespace {

// With both end iterators given, std::equal returns false for different lengths instead of reading
// past the shorter name. The characters go through unsigned char because std::tolower is undefined
// for negative values, which a plain char can hold.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The family field decides which layout the storage is read as. Ports are kept in network byte
// order, so ntohs turns them into the host's. Other families, such as Unix sockets, give nullopt,
// which compares unequal to every port number.
std::optional<int> portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return std::nullopt;
}

// httplib gives a handler no socket; find the server side of the connection by its two ports
// (local = the server's, peer = the client's) and cut it, so the client sees no answer at all. An
// abortive cut also makes the close that follows a reset, so a client still sending learns at once.
void cutConnection(int localPort, int remotePort, bool abortive = false) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Files and pipes fail getsockname, and listening sockets fail getpeername, so what is
        // left after this test are connected sockets.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        // The direction matters when client and server share a process. With the server on 8000
        // and the client on 50000, the client's own socket has local 50000 and peer 8000, so it is
        // passed over and the server's end is the one cut.
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            if (abortive) {
                // Lingering for zero seconds makes the later close() discard unsent data and send
                // a reset.
                const linger immediately{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
            }
            // shutdown() ends the connection but leaves the descriptor open, because httplib still
            // owns it and closes it itself. Closing it here would free the number for another
            // file, which httplib would then close.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

using LoopbackBio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The BIO reads the string's memory in place, so `pem` must outlive the returned BIO.
LoopbackBio loopbackPemBio(const std::string& pem) {
    return LoopbackBio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
}

// The certificate, every further certificate of its PEM as the chain, and the key.
bool presentLoopbackCertificate(SSL_CTX& context, const LoopbackCertificate& certificate) {
    // Each read from this BIO continues where the last one stopped: the first certificate becomes
    // the leaf, and the loop below gets those that follow it.
    const LoopbackBio chain = loopbackPemBio(certificate.certificatePem);
    X509* leaf = PEM_read_bio_X509(chain.get(), nullptr, nullptr, nullptr);
    // The context takes its own reference to the leaf, so ours is freed whether or not this
    // succeeds. X509_free accepts null.
    const bool leafUsed = leaf != nullptr && SSL_CTX_use_certificate(&context, leaf) == 1;
    X509_free(leaf);
    if (!leafUsed) {
        return false;
    }
    while (X509* link = PEM_read_bio_X509(chain.get(), nullptr, nullptr, nullptr)) {
        // add0 takes ownership only when it succeeds.
        if (SSL_CTX_add0_chain_cert(&context, link) != 1) {
            X509_free(link);
            return false;
        }
    }
    // The loop ends with a failed read, which leaves an error in OpenSSL's queue for this thread.
    // Without clearing it, a later TLS call could take it for its own failure.
    ERR_clear_error();
    const LoopbackBio keyPem = loopbackPemBio(certificate.keyPem);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyPem.get(), nullptr, nullptr, nullptr);
    const bool keyUsed = key != nullptr && SSL_CTX_use_PrivateKey(&context, key) == 1;
    EVP_PKEY_free(key);
    // A key that does not belong to the certificate gives false here, so the constructor throws
    // instead of leaving each handshake to fail.
    return keyUsed && SSL_CTX_check_private_key(&context) == 1;
}

// The most bytes handed over in one write. A body of 150000 bytes goes out as 65536, 65536 and
// 18928.
constexpr std::size_t loopbackBodyPiece = 64 * 1024;

// A body of five bytes takes three writes (2, 2 and 1) with two pauses between them.
constexpr std::size_t loopbackDripPiece = 2;

// The body two bytes at a time with a pause before each piece after the first; `pause` answers
// false once the server stops, which ends the connection where it stands.
void dripLoopbackBody(httplib::Response& response, std::string body, const std::string& contentType,
                      std::function<bool()> pause) {
    // The provider is called after this function has returned, while httplib writes the response,
    // so the lambda must share ownership of the body.
    auto shared = std::make_shared<const std::string>(std::move(body));
    response.set_chunked_content_provider(
        contentType, [shared, pause](std::size_t offset, httplib::DataSink& sink) {
            // `offset` is the number of body bytes handed over so far. Once it reaches the size,
            // done() sends the closing chunk; an empty body gets there on the first call, without
            // a pause.
            if (offset >= shared->size()) {
                sink.done();
                return true;
            }
            if (offset > 0 && !pause()) {
                return false;
            }
            return sink.write(shared->data() + offset, std::min(loopbackDripPiece, shared->size() - offset));
        });
}

// The body in pieces, so that a client that stops reading is noticed; a provider returning false
// ends the connection where it stands.
void provideLoopbackBody(httplib::Response& response, LoopbackAnswer answer, const std::string& contentType,
                         std::function<void()> waitForRelease) {
    // The body moves into shared ownership because the provider outlives this call. The other
    // fields of `answer` are still read below, so only the body is moved out.
    auto body = std::make_shared<const std::string>(std::move(answer.body));
    const bool stall = answer.stallAfterBody;
    if (answer.chunked) {
        response.set_chunked_content_provider(contentType, [body, stall, waitForRelease](
                                                               std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
                return sink.write(body->data() + offset, std::min(loopbackBodyPiece, body->size() - offset));
            }
            if (stall) {
                // Returning false after the wait leaves out the closing chunk, so the client sees
                // a body that broke off rather than one that ended.
                waitForRelease();
                return false;
            }
            sink.done();
            return true;
        });
        return;
    }
    // httplib asks for data until the declared length is reached. A 10-byte body with no
    // declaredLength is finished after one write. With declaredLength 100 the provider is called
    // again at offset 10, waits there if a stall is wanted, and then returns false, which closes
    // the connection 90 bytes short.
    response.set_content_provider(
        answer.declaredLength.value_or(body->size()), contentType,
        [body, stall, waitForRelease](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset < body->size()) {
                return sink.write(body->data() + offset, std::min(loopbackBodyPiece, body->size() - offset));
            }
            if (stall) {
                waitForRelease();
            }
            return false;
        });
}

RecordedRequest record(const httplib::Request& request) {
    // Copies, so that the record outlives httplib's request. For a PUT the body is still empty at
    // this point, because it has not been read yet.
    RecordedRequest recorded{request.method, request.target, {}, request.body};
    // httplib keeps headers in a multimap, so a repeated name gives one entry for each occurrence.
    for (const auto& [name, value] : request.headers) {
        // httplib adds these itself; they did not come from the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
            continue;
        }
        recorded.headers.emplace_back(name, value);
    }
    return recorded;
}

}  // namespace

std::string RecordedRequest::path() const {
    // Without a "?", find() gives npos and substr() takes the whole target: "/a?x=1" becomes "/a",
    // and "/a" stays as it is.
    return target.substr(0, target.find('?'));
}

std::string RecordedRequest::query() const {
    const auto mark = target.find('?');
    // npos needs its own case: npos + 1 wraps to 0, which would return the whole target as the
    // query.
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

LoopbackAnswer LoopbackAnswer::json(int status, std::string body) {
    LoopbackAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    // The type is an ordinary header entry until the handler in start() picks it out. If
    // withHeader() adds a second Content-Type, the later one wins there.
    answer.headers.emplace_back("Content-Type", "application/json");
    return answer;
}

LoopbackAnswer LoopbackAnswer::withStatus(int status) {
    LoopbackAnswer answer;
    answer.status = status;
    return answer;
}

LoopbackAnswer LoopbackAnswer::dropped() {
    LoopbackAnswer answer;
    answer.dropConnection = true;
    return answer;
}

// These setters change the answer in place and return it, so they can be chained onto json() or
// withStatus() within one script() call.
LoopbackAnswer& LoopbackAnswer::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

LoopbackAnswer& LoopbackAnswer::heldUntilReleased() {
    held = true;
    return *this;
}

LoopbackAnswer& LoopbackAnswer::chunkedBody() {
    chunked = true;
    return *this;
}

LoopbackAnswer& LoopbackAnswer::declaringLength(std::size_t length) {
    declaredLength = length;
    return *this;
}

LoopbackAnswer& LoopbackAnswer::stalledAfterBody() {
    stallAfterBody = true;
    return *this;
}

LoopbackAnswer& LoopbackAnswer::drippedEvery(std::chrono::milliseconds interval) {
    // Dripping takes precedence over chunked, declaredLength and stallAfterBody, since the handler
    // tests it first.
    dripEvery = interval;
    return *this;
}

// Keeps httplib out of the header. The pointer has the base type so that the https constructor can
// put an SSLServer in its place before start() configures it.
struct LoopbackServer::Impl {
    std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>();
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    start(0);
}

LoopbackServer::LoopbackServer(int port) : impl_(std::make_unique<Impl>()) {
    start(port);
}

LoopbackServer::LoopbackServer(const LoopbackCertificate& certificate)
    : impl_(std::make_unique<Impl>()), https_(true) {
    // httplib runs the callback inside the SSLServer constructor, so capturing the certificate by
    // reference is enough.
    impl_->server = std::make_unique<httplib::SSLServer>(
        [&certificate](SSL_CTX& context) { return presentLoopbackCertificate(context, certificate); });
    // is_valid() is false when the callback returned false, and start() must not run on such a
    // server.
    if (!impl_->server->is_valid()) {
        throw std::runtime_error("loopback server could not use its certificate");
    }
    start(0);
}

namespace {

// Whether a socket could bind the loopback port now; the port the kernel gave for 0 otherwise.
int bindLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // With port 0 the kernel chooses, and getsockname() writes the chosen port back into
    // `address`. If socket() failed, bind() fails on the bad descriptor too and the result is -1.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // The probe gives the port up again, so the answer holds for this moment and reserves nothing.
    close(fd);
    return bound ? ntohs(address.sin_port) : -1;
}

}  // namespace

int LoopbackServer::unusedPort() {
    // A port handed out for another process to bind later lies below the kernel's range of ports
    // for outgoing connections (32768 and up): one from that range can be taken by any connection
    // of the tests running beside this one before the server binds it.
    static std::mutex lock;
    // Seeded per process, so that test programs running side by side draw different ports. Drawing
    // changes the generator, which is why each draw takes the lock.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = [&] {
            std::lock_guard guard(lock);
            return below(random);
        }();
        // bindLoopback() returns the same port on success and -1 when it is taken, so equality
        // means that the port was free.
        if (bindLoopback(port) == port) {
            return port;
        }
    }
    // After 200 failed draws the kernel chooses, possibly from the outgoing range that the draws
    // avoid.
    const int any = bindLoopback(0);
    if (any < 0) {
        throw std::runtime_error("no free loopback port");
    }
    return any;
}

// Handlers and options are all set before the listener thread starts, because httplib's threads
// read them without a lock of ours.
void LoopbackServer::start(int port) {
    // A cut connection must end in an error on write, not in SIGPIPE for the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
    auto& server = *impl_->server;
    // Enough workers for many held answers at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // The accept loop wakes up regularly to notice stop() even when it raced with the loop's start,
    // and idle keep-alive connections end soon so that stopping never waits on a client.
    server.set_idle_interval(0, 50'000);
    server.set_keep_alive_timeout(1);
    const httplib::Server::Handler handler = [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        const RecordedRequest recorded = record(request);
        // Recording comes before any hold, so waitForRequests() already counts a request whose
        // answer is still held back.
        LoopbackAnswer answer = answerFor(recorded);
        // Each held answer occupies one of the 32 workers; connections beyond that wait for a free
        // one. An answer that is both held and dropped is cut after its release, not before.
        if (answer.held) {
            waitUntilReleased();
        }
        if (answer.dropConnection) {
            cutConnection(request.local_port, request.remote_port);
            return;
        }
        response.status = answer.status;
        std::string contentType = "text/plain";
        for (const auto& [name, value] : answer.headers) {
            // The type is handed over together with the body, because httplib sets that header
            // itself.
            if (sameName(name, "Content-Type")) {
                contentType = value;
            } else {
                response.set_header(name, value);
            }
        }
        if (answer.dripEvery) {
            dripLoopbackBody(response, std::move(answer.body), contentType,
                             [this, interval = *answer.dripEvery] { return pauseUnlessStopping(interval); });
        } else if (answer.chunked || answer.declaredLength || answer.stallAfterBody) {
            provideLoopbackBody(response, std::move(answer), contentType, [this] { waitUntilReleased(); });
        } else {
            response.set_content(answer.body, contentType);
        }
    };
    // The patterns match every path; the choice by method and path is made in answerFor().
    server.Get(".*", handler);
    server.Post(".*", handler);
    // PUTs arrive unread, so that a sink path can stream the body; the others read it whole.
    server.Put(".*", [this, handler](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
        RecordedRequest recorded = record(request);
        if (const auto sink = sinkFor(recorded)) {
            SunkPut put{recorded.target, 0, {}, false};
            Sha256 hash;
            // Abortive, because the client is usually still sending its body at this moment and
            // would otherwise not learn of the cut at once.
            const auto cut = [&] { cutConnection(request.local_port, request.remote_port, true); };
            std::ofstream kept;
            if (sink->keepAs)
                kept.open(*sink->keepAs, std::ios::binary | std::ios::trunc);
            // The reader gives false when the callback refused a piece or when the connection
            // broke off, so `whole` covers both. A piece is written to the file before sinkChunk()
            // judges it, so the file includes the piece that led to a cut.
            const bool whole = reader([&](const char* data, std::size_t length) {
                if (kept.is_open())
                    kept.write(data, static_cast<std::streamsize>(length));
                return sinkChunk(put, hash, *sink, data, length, cut);
            });
            // Done for cut bodies as well: the digest then covers the bytes that arrived before
            // the cut.
            put.digest = hash.finish();
            put.complete = whole;
            // The observer runs in here, before httplib sends the response, so the test is told of
            // the body before the client has its answer.
            sinkEnded(put);
            if (whole) {
                response.status = sink->status;
            }
            return;
        }
        // The request is const, so the body is gathered in a copy, which the common handler then
        // treats like a request that httplib had read whole.
        httplib::Request whole = request;
        reader([&](const char* data, std::size_t length) {
            whole.body.append(data, length);
            return true;
        });
        handler(whole, response);
    });
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    // Without SO_REUSEPORT (the library sets it), so that a second server on a port already served
    // is refused instead of sharing the port's connections with the first.
    server.set_socket_options([](socket_t socket) {
        // Lets a server take a port again while connections of an earlier one are still in
        // TIME_WAIT.
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One call returns the port or -1, the other a bool; both are brought to the first form so
    // that a single check covers them.
    port_ = port == 0 ? server.bind_to_any_port("127.0.0.1")
                      : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) {
        throw std::runtime_error(port == 0 ? std::string("loopback server found no free port")
                                           : "loopback server could not bind 127.0.0.1:" +
                                                 std::to_string(port) + " (is another server on that port?)");
    }
    listener_ = std::thread([&server] { server.listen_after_bind(); });
    // stop() is ignored until the listening loop has begun, so wait for it here.
    while (!server.is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    {
        // This has to come before stop() and join(): held, paused and dripping workers leave their
        // waits when they see stopping_, and the listener thread cannot finish while a worker is
        // still waiting.
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    impl_->server->stop();
    // httplib lets its workers finish before listening returns, so after the join no handler uses
    // the members about to be destroyed.
    listener_.join();
}

std::string LoopbackServer::baseURL() const {
    return (https_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void LoopbackServer::script(std::string method, std::string path, LoopbackAnswer answer) {
    std::lock_guard guard(mutex_);
    // The first use creates the route. From then on unscripted_ is not consulted for this method
    // and path.
    routes_[{std::move(method), std::move(path)}].answers.push_back(std::move(answer));
}

void LoopbackServer::respond(std::string method, std::string path, Responder responder) {
    std::lock_guard guard(mutex_);
    // The scripted answers stay in place behind the responder; setting an empty one brings them
    // back.
    routes_[{std::move(method), std::move(path)}].responder = std::move(responder);
}

void LoopbackServer::respondUnscripted(Responder responder) {
    std::lock_guard guard(mutex_);
    unscripted_ = std::move(responder);
}

LoopbackAnswer LoopbackServer::answerFor(const RecordedRequest& request) {
    // The responder is copied under the lock and called after it is released, so that it may call
    // script(), releaseHeld() or requests() on this server without a deadlock.
    Responder responder;
    LoopbackAnswer answer = LoopbackAnswer::json(404, R"({"error":"not_scripted"})");
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
        // The query is left out of the key, so GET "/a?x=1" finds the route for GET "/a".
        const auto route = routes_.find({request.method, request.path()});
        if (route != routes_.end()) {
            responder = route->second.responder;
            auto& answers = route->second.answers;
            if (!responder && !answers.empty()) {
                answer = answers.front();
                // The last answer stays in the queue. With A and B scripted, the requests get A,
                // B, B and so on.
                if (answers.size() > 1) {
                    answers.pop_front();
                }
            }
        } else {
            responder = unscripted_;
        }
    }
    changed_.notify_all();
    return responder ? responder(request) : answer;
}

void LoopbackServer::waitUntilReleased() {
    std::unique_lock lock(mutex_);
    // Each waiter needs a release later than its arrival. An answer that arrives at count 2 goes
    // out when the count becomes 3, while one arriving after that starts from 3 and waits for 4. A
    // plain flag would let the later one through as well.
    const std::size_t arrivedAfter = releases_;
    ++heldCount_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || releases_ > arrivedAfter; });
    --heldCount_;
}

bool LoopbackServer::pauseUnlessStopping(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    // wait_for() returns the predicate: false after the full interval, true once stopping_ is set,
    // hence the negation. Other notifications on changed_ wake the thread but do not shorten the
    // pause.
    return !changed_.wait_for(lock, interval, [&] { return stopping_; });
}

void LoopbackServer::releaseHeld() {
    {
        std::lock_guard guard(mutex_);
        // With nothing held this moves the count on and has no effect on answers held later.
        ++releases_;
    }
    changed_.notify_all();
}

void LoopbackServer::sinkPuts(std::string path, PutSink sink) {
    std::lock_guard guard(mutex_);
    // Replaces an earlier sink for the path. An upload already under way keeps the copy that
    // sinkFor() gave it.
    sinks_.insert_or_assign(std::move(path), sink);
}

std::optional<PutSink> LoopbackServer::sinkFor(const RecordedRequest& request) {
    std::optional<PutSink> sink;
    {
        std::lock_guard guard(mutex_);
        const auto found = sinks_.find(request.path());
        // Not recorded here, because the PUT then goes through the common handler, where
        // answerFor() records it. Recording in both places would count it twice.
        if (found == sinks_.end()) {
            return std::nullopt;
        }
        sink = found->second;
        requests_.push_back(request);
    }
    changed_.notify_all();
    return sink;
}

bool LoopbackServer::sinkChunk(SunkPut& put, Sha256& hash, const PutSink& sink, const char* data,
                               std::size_t length, const std::function<void()>& cut) {
    // The length before this piece makes the pause happen once, at the piece that crosses the
    // mark. With pauseAfter 1000 and pieces of 600 bytes, 0 to 600 reads on, 600 to 1200 pauses,
    // and 1200 to 1800 reads on.
    const std::int64_t before = put.length;
    hash.update(std::string_view(data, length));
    put.length += static_cast<std::int64_t>(length);
    // Tested after the piece is counted, so the recorded length can exceed cutAfter by part of a
    // piece. When one piece reaches both marks, the cut wins and there is no pause.
    if (sink.cutAfter && put.length >= *sink.cutAfter) {
        cut();
        return false;
    }
    if (sink.pauseAfter && before < *sink.pauseAfter && put.length >= *sink.pauseAfter) {
        std::unique_lock lock(mutex_);
        // Counts releases as waitUntilReleased() does, but separately, so that releaseHeld() does
        // not wake uploads. Nothing is read from the connection during the wait, so a client with
        // more to send is blocked once the buffers are full.
        const std::size_t arrivedAfter = pauseReleases_;
        ++pausedCount_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopping_ || pauseReleases_ > arrivedAfter; });
        --pausedCount_;
        return !stopping_;
    }
    return true;
}

void LoopbackServer::sinkEnded(SunkPut put) {
    // Copied out and called without the lock, so that the observer may call sunkPuts(), which
    // already includes this body.
    std::function<void(const SunkPut&)> observer;
    {
        std::lock_guard guard(mutex_);
        sunk_.push_back(put);
        observer = sunkObserver_;
    }
    changed_.notify_all();
    if (observer)
        observer(put);
}

void LoopbackServer::observeSunkPuts(std::function<void(const SunkPut&)> observer) {
    std::lock_guard guard(mutex_);
    sunkObserver_ = std::move(observer);
}

void LoopbackServer::releasePaused() {
    {
        std::lock_guard guard(mutex_);
        ++pauseReleases_;
    }
    changed_.notify_all();
}

bool LoopbackServer::waitForPaused(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // pausedCount_ falls again when a sink reads on, so this counts the sinks paused at the same
    // time, not all that ever paused.
    return changed_.wait_for(lock, limit, [&] { return pausedCount_ >= count; });
}

std::vector<SunkPut> LoopbackServer::sunkPuts() const {
    std::lock_guard guard(mutex_);
    return sunk_;
}

bool LoopbackServer::waitForSunkPuts(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return sunk_.size() >= count; });
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount(std::string_view method, std::string_view path) const {
    std::lock_guard guard(mutex_);
    // Compares the raw path without its query and the method by exact letter case. PUTs taken by a
    // sink count too.
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(),
                      [&](const RecordedRequest& r) { return r.method == method && r.path() == path; }));
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // requests_ only grows, so `count` is a total since the server started, not the number of new
    // requests since this call.
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool LoopbackServer::waitForHeld(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return heldCount_ >= count; });
}

}  // namespace ruzovired::testing
