#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/FileDescriptor.h"

namespace ruzovired {

// The upload agent's per-user folders and the JSON-line exchange on its socket, shared by the agent
// and its clients. Every message carries the protocol version; a file travels as a descriptor
// (SCM_RIGHTS), never as a path. Both ends accept only a peer of their own uid. Plain functions on
// descriptors the caller owns; failures are "no value" or false.
namespace upload_agent {

inline constexpr int kProtocolVersion = 1;
inline constexpr const char* kRuntimeFolderName = "ai.brenvale.ruzovired.upload";

struct Folders {
    // Holds "agent.lock" and "agent.sock".
    std::filesystem::path runtime;
    // Holds "journal.json" and the copies of the bodies.
    std::filesystem::path state;

    std::filesystem::path lock() const { return runtime / "agent.lock"; }
    std::filesystem::path startLock() const { return runtime / "agent.start"; }
    std::filesystem::path socket() const { return runtime / "agent.sock"; }
    std::filesystem::path journal() const { return state / "journal.json"; }
};

// The folders below the given runtime and state homes.
Folders foldersUnder(const std::filesystem::path& runtimeHome, const std::filesystem::path& stateHome);
// The folders of this user from the environment; none without a usable runtime folder.
std::optional<Folders> foldersFromEnvironment();

// Whether the key is an upper-case UUID, "-" and "me" or "them": only such keys name a file.
bool isTransferItemKey(std::string_view key);

// One message; optionally passes a descriptor along with it.
bool sendMessage(int socket, const nlohmann::json& message, int passedDescriptor = -1);

struct Received {
    nlohmann::json message;
    FileDescriptor descriptor;
};
// The next message, with the descriptor that came with it; none at the end or on bad input.
std::optional<Received> receiveMessage(int socket);

// Whether the peer of a connected socket runs under our uid.
bool peerIsSameUser(int socket);

// The agent's listening socket, 0600, in place of whatever "agent.sock" an earlier agent left behind;
// none when it cannot be made. Only the holder of the agent's lock may call it.
FileDescriptor listenForClients(const Folders& folders);

// A connected client socket to the agent, checked to be ours; none when nothing listens.
FileDescriptor connectToAgent(const Folders& folders);

}  // namespace upload_agent
}  // namespace ruzovired
