/*
 * Carries JSON messages over a Unix stream socket, one per line, and sets up both ends of that
 * socket. A message can bring one open file descriptor along as ancillary data, which is how a
 * body reaches the agent without its bytes passing through the socket. sendMessage stamps the
 * protocol version on what it sends; receiveMessage checks only framing, size and shape, and
 * leaves comparing the version to its caller.
 */
#include "upload/UploadAgentChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "support/BundleIdentifier.h"
#include "support/JsonNesting.h"
#include "support/XdgPaths.h"

namespace ruzovired::upload_agent {

namespace {

// One message is one line; bigger lines are refused.
constexpr std::size_t kLongestMessage = 64 * 1024;

// A message header of one part with room for one passed descriptor; it points into itself, so it
// is built in place and never copied.
struct OnePartHeader {
    explicit OnePartHeader(iovec& part) {
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    OnePartHeader(const OnePartHeader&) = delete;
    OnePartHeader& operator=(const OnePartHeader&) = delete;

    // Aligned for cmsghdr because the CMSG macros read and write these bytes through a pointer to
    // that type.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
};

// The address of "agent.sock"; none when its path is too long for one.
std::optional<sockaddr_un> agentSocketAddress(const Folders& folders) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folders.socket().string();
    // The terminating zero needs a byte too: in Linux's 108-byte sun_path a path of 107 bytes fits
    // and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace

Folders foldersUnder(const std::filesystem::path& runtimeHome, const std::filesystem::path& stateHome) {
    return Folders{runtimeHome / kRuntimeFolderName, stateHome / kBundleIdentifier / "upload-agent"};
}

std::optional<Folders> foldersFromEnvironment() {
    const auto runtime = xdg::runtimeDir();
    const auto state = xdg::stateHome();
    if (!runtime || !state) {
        return std::nullopt;
    }
    return foldersUnder(*runtime, *state);
}

// The whole key must match, with upper-case hex only: "0A1B2C3D-0000-4000-8000-0123456789AB-me"
// passes, the same key in lower case does not. The agent builds a file name from the key, so a
// slash or dot must not get through.
bool isTransferItemKey(std::string_view key) {
    static const std::regex pattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-(me|them)");
    return std::regex_match(key.begin(), key.end(), pattern);
}

bool sendMessage(int socket, const nlohmann::json& message, int passedDescriptor) {
    nlohmann::json versioned = message;
    versioned["v"] = kProtocolVersion;
    // dump() without indentation escapes line breaks inside strings, so the newline added here is
    // the only one and can mark the end.
    const std::string line = versioned.dump() + "\n";
    iovec part{const_cast<char*>(line.data()), line.size()};
    OnePartHeader framed(part);
    msghdr& header = framed.header;
    if (passedDescriptor >= 0) {
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &passedDescriptor, sizeof(int));
    } else {
        // The constructor presets the control buffer; left in place, its zeroed header would be an
        // invalid control message and the kernel would refuse the send.
        header.msg_control = nullptr;
        header.msg_controllen = 0;
    }
    // A peer that has gone away is a failed send, never a SIGPIPE for the whole process.
    ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
    // A stream socket may take only part of the line: if 60 of 100 bytes went out, the next round
    // sends 40 from offset 60. A descriptor has already travelled with that first part, so plain
    // send is enough for the rest.
    for (std::size_t done = 0; sent >= 0 || errno == EINTR;
         sent = send(socket, line.data() + done, line.size() - done, MSG_NOSIGNAL)) {
        done += sent > 0 ? static_cast<std::size_t>(sent) : 0;
        if (done == line.size()) {
            return true;
        }
    }
    return false;
}

// Reads one byte at a time so that nothing after the newline is consumed; a following message
// stays in the socket for the next call. It blocks until a full line has come, unless the caller
// has set a receive timeout.
std::optional<Received> receiveMessage(int socket) {
    Received received;
    std::string line;
    for (;;) {
        char byte = 0;
        iovec part{&byte, 1};
        OnePartHeader framed(part);
        msghdr& header = framed.header;
        const ssize_t got = recvmsg(socket, &framed.header, MSG_CMSG_CLOEXEC);
        // A peer that closes in mid-line ends up here as well, and the partial line is dropped.
        if (got <= 0) {
            return std::nullopt;
        }
        for (cmsghdr* each = CMSG_FIRSTHDR(&header); each != nullptr; each = CMSG_NXTHDR(&header, each)) {
            if (each->cmsg_level == SOL_SOCKET && each->cmsg_type == SCM_RIGHTS) {
                int fd = -1;
                // Copied out bytewise, since CMSG_DATA does not promise a pointer aligned for int.
                std::memcpy(&fd, CMSG_DATA(each), sizeof(int));
                received.descriptor = FileDescriptor(fd);
            }
        }
        if (byte == '\n') {
            break;
        }
        // Tested after the newline check, so a line of exactly 65536 bytes is still accepted and
        // one more byte refuses it.
        if (line.size() >= kLongestMessage) {
            return std::nullopt;
        }
        line.push_back(byte);
    }
    received.message = parseBoundedJson(line);
    // Callers read fields with value(), which throws on JSON that is not an object.
    if (!received.message.is_object()) {
        return std::nullopt;
    }
    return received;
}

// The kernel supplies these credentials, not the peer's messages. The agent checks each accepted
// connection this way, and a client checks the agent.
bool peerIsSameUser(int socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// Call it only while holding the agent lock: it removes an existing socket name, which would
// otherwise cut a serving agent off from new clients.
FileDescriptor listenForClients(const Folders& folders) {
    FileDescriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = agentSocketAddress(folders);
    if (!listening.isOpen() || !address) {
        return {};
    }
    ::unlink(address->sun_path);
    // bind creates the file that chmod then restricts, and listen comes last, so no client can
    // connect before the mode is set.
    if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        chmod(address->sun_path, 0600) != 0 || listen(listening.get(), 16) != 0) {
        return {};
    }
    return listening;
}

// Returns an empty descriptor when no agent is listening, so callers test isOpen() before they
// send.
FileDescriptor connectToAgent(const Folders& folders) {
    FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = agentSocketAddress(folders);
    if (!connection.isOpen() || !address ||
        connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        !peerIsSameUser(connection.get())) {
        return {};
    }
    return connection;
}

}  // namespace ruzovired::upload_agent
