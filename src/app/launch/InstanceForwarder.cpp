/*
 * Performs one exchange with the running instance: filter the URLs, connect, send the encoded
 * message, then read the answer. One deadline, fixed at the start, is passed through these steps,
 * so time spent on connecting is taken from what remains for sending and reading. False covers a
 * failure at whichever step and does not tell whether the running instance got the URLs.
 */
#include "launch/InstanceForwarder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "launch/InstanceProtocol.h"
#include "support/FileDescriptor.h"

namespace ruzovired::InstanceForwarder {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// How long a launch waits before it tries a socket that is not listening yet once more.
constexpr auto kForwardRetryPause = std::chrono::milliseconds(50);

// Clamped at zero because poll takes a negative timeout as no timeout at all; a passed deadline
// thus becomes one check without waiting.
int millisecondsLeft(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

FileDescriptor connectBefore(const std::filesystem::path& path, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) {
        return {};
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    for (;;) {
        // A fresh socket for each attempt, since a socket's state after a failed connect is
        // unspecified.
        FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!connection.isOpen()) {
            return {};
        }
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return connection;
        }
        // The running instance may hold the lock but not listen yet: it is still starting.
        const bool notListeningYet = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
        if (!notListeningYet || millisecondsLeft(deadline) == 0) {
            return {};
        }
        std::this_thread::sleep_for(kForwardRetryPause);
    }
}

bool waitFor(int socket, short events, Deadline deadline) {
    pollfd watched{socket, events, 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, millisecondsLeft(deadline));
        // Also reached when poll reports only an error or a hang-up; the send or recv that follows
        // then returns the actual outcome.
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool sendAll(int socket, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        if (!waitFor(socket, POLLOUT, deadline)) {
            return false;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default would end the process.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        // A partial send keeps the rest: of 20 bytes with 12 sent, 8 remain. An interrupted or
        // would-block send removes nothing and the loop polls again.
        bytes.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
    }
    return true;
}

bool answeredOk(int socket, Deadline deadline) {
    std::string received;
    while (received.size() < InstanceProtocol::answer.size()) {
        if (!waitFor(socket, POLLIN, deadline)) {
            return false;
        }
        char buffer[8];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            return false;
        }
        received.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return received.starts_with(InstanceProtocol::answer);
}

}  // namespace

bool forward(const std::filesystem::path& socket, const std::vector<std::string>& urls,
             std::chrono::milliseconds limit) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> sendable;
    for (const auto& url : urls) {
        // Unsendable URLs are dropped without using up a place: of 20 URLs with 2 unsendable, the
        // first 16 of the other 18 go.
        if (sendable.size() < InstanceProtocol::maxURLs && InstanceProtocol::isSendable(url)) {
            sendable.push_back(url);
        }
    }
    const FileDescriptor connection = connectBefore(socket, deadline);
    return connection.isOpen() && sendAll(connection.get(), InstanceProtocol::encode(sendable), deadline) &&
           answeredOk(connection.get(), deadline);
}

}  // namespace ruzovired::InstanceForwarder
