#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ruzovired::testing {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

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
// (local = the server's, peer = the client's) and cut it, so the client sees no answer at all.
void cutConnection(int localPort, int remotePort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        if (portOf(local) == localPort && portOf(peer) == remotePort) {
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded{request.method, request.target, {}, request.body};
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
    return target.substr(0, target.find('?'));
}

std::string RecordedRequest::query() const {
    const auto mark = target.find('?');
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

LoopbackAnswer& LoopbackAnswer::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

LoopbackAnswer& LoopbackAnswer::heldUntilReleased() {
    held = true;
    return *this;
}

struct LoopbackServer::Impl {
    httplib::Server server;
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    // A cut connection must end in an error on write, not in SIGPIPE for the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
    auto& server = impl_->server;
    // Enough workers for many held answers at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // The accept loop wakes up regularly to notice stop() even when it raced with the loop's start,
    // and idle keep-alive connections end soon so that stopping never waits on a client.
    server.set_idle_interval(0, 50'000);
    server.set_keep_alive_timeout(1);
    const httplib::Server::Handler handler = [this](const httplib::Request& request,
                                                    httplib::Response& response) {
        const RecordedRequest recorded = record(request);
        LoopbackAnswer answer = answerFor(recorded);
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
            if (sameName(name, "Content-Type")) {
                contentType = value;
            } else {
                response.set_header(name, value);
            }
        }
        response.set_content(answer.body, contentType);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("loopback server could not bind");
    }
    listener_ = std::thread([&server] { server.listen_after_bind(); });
    // stop() is ignored until the listening loop has begun, so wait for it here.
    while (!server.is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    impl_->server.stop();
    listener_.join();
}

std::string LoopbackServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::script(std::string method, std::string path, LoopbackAnswer answer) {
    std::lock_guard guard(mutex_);
    routes_[{std::move(method), std::move(path)}].answers.push_back(std::move(answer));
}

void LoopbackServer::respond(std::string method, std::string path, Responder responder) {
    std::lock_guard guard(mutex_);
    routes_[{std::move(method), std::move(path)}].responder = std::move(responder);
}

LoopbackAnswer LoopbackServer::answerFor(const RecordedRequest& request) {
    Responder responder;
    LoopbackAnswer answer = LoopbackAnswer::json(404, R"({"error":"not_scripted"})");
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
        const auto route = routes_.find({request.method, request.path()});
        if (route != routes_.end()) {
            responder = route->second.responder;
            auto& answers = route->second.answers;
            if (!responder && !answers.empty()) {
                answer = answers.front();
                if (answers.size() > 1) {
                    answers.pop_front();
                }
            }
        }
    }
    changed_.notify_all();
    return responder ? responder(request) : answer;
}

void LoopbackServer::waitUntilReleased() {
    std::unique_lock lock(mutex_);
    const std::size_t arrivedAfter = releases_;
    ++heldCount_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || releases_ > arrivedAfter; });
    --heldCount_;
}

void LoopbackServer::releaseHeld() {
    {
        std::lock_guard guard(mutex_);
        ++releases_;
    }
    changed_.notify_all();
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount(std::string_view method, std::string_view path) const {
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(),
                      [&](const RecordedRequest& r) { return r.method == method && r.path() == path; }));
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool LoopbackServer::waitForHeld(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return heldCount_ >= count; });
}

}  // namespace ruzovired::testing
