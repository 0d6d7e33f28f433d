/*
 * Hands audio PUTs to a separate upload agent over a socket and turns its JSON answers into
 * results. A put checks the address, sends the request with the open body, then blocks in the
 * waiters until a listener thread reads the completion or the reconcile loop resolves the key.
 * Queries and cancels use short connections of their own. Requests go through exchange, which can
 * spawn the agent and try once more. The destructor ends the reconcile loop before it cuts the
 * connections and joins the listeners.
 */
#include "upload/BackgroundAudioTransfer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "support/XdgPaths.h"
#include "upload/CurlPutRunner.h"

extern char** environ;

namespace ruzovired {

namespace {

// 40 checks with a pause of 0.025 s after each give 40 × 0.025 = 1 s, the time named in reissue's
// error message.
constexpr int kReissueChecks = 40;
constexpr double kReissuePause = 0.025;

AudioTransferResult agentUnavailable() {
    return {std::nullopt, 0, BackgroundAudioTransfer::kUnavailableMessage};
}

std::optional<upload_agent::Folders> agentFolders(const BackgroundAudioTransfer::Options& options) {
    const auto runtime = options.runtimeHome ? options.runtimeHome : xdg::runtimeDir();
    const auto state = options.stateHome ? options.stateHome : xdg::stateHome();
    // The options win over the process's own folders. If either home is missing or the runtime
    // folder is unusable there are no folders, and requests then end before a connection is tried.
    if (!runtime || !state || !xdg::isUsableRuntimeDir(*runtime)) {
        return std::nullopt;
    }
    return upload_agent::foldersUnder(*runtime, *state);
}

AudioTransferResult resultFromCompletion(const nlohmann::json& completion) {
    AudioTransferResult result;
    // A completion without a byte count reads as 0 bytes; a status or message that is absent or of
    // another type stays empty. So {"bytes": 10, "status": 200} gives 10 bytes, status 200 and no
    // message.
    result.bytesSent = completion.value("bytes", std::int64_t{0});
    if (completion.contains("status") && completion["status"].is_number_integer()) {
        result.status = completion["status"].get<int>();
    }
    if (completion.contains("message") && completion["message"].is_string()) {
        result.message = completion["message"].get<std::string>();
    }
    return result;
}

// This process's environment with the agent's homes put in.
std::vector<std::string> agentEnvironment(const BackgroundAudioTransfer::Options& options) {
    std::vector<std::string> variables;
    for (char** each = environ; *each != nullptr; ++each) {
        const std::string_view variable(*each);
        // An inherited entry is dropped only where an option replaces it. Left in, the name would
        // appear twice and the agent could read the old folder.
        if ((options.runtimeHome && variable.starts_with("XDG_RUNTIME_DIR=")) ||
            (options.stateHome && variable.starts_with("XDG_STATE_HOME="))) {
            continue;
        }
        variables.emplace_back(variable);
    }
    if (options.runtimeHome) {
        variables.push_back("XDG_RUNTIME_DIR=" + options.runtimeHome->string());
    }
    if (options.stateHome) {
        variables.push_back("XDG_STATE_HOME=" + options.stateHome->string());
    }
    return variables;
}

}  // namespace

BackgroundAudioTransfer::BackgroundAudioTransfer(Options options)
    : options_(std::move(options)), folders_(agentFolders(options_)) {
    if (!folders_) {
        log_.error("upload: the upload agent is unavailable: no usable XDG_RUNTIME_DIR");
    }
}

BackgroundAudioTransfer::~BackgroundAudioTransfer() {
    // Assigning an empty thread requests a stop and joins, so the loop, which uses the waiters and
    // the agent, is gone before the rest is taken down.
    reconcileLoop_ = {};
    std::lock_guard lock(connectionMutex_);
    for (const auto& connection : connections_) {
        // This wakes a listener blocked in receiveMessage; without it the joins in clear() could
        // last as long as the upload. The listeners do not take connectionMutex_, so joining them
        // under the lock cannot deadlock.
        shutdown(connection->get(), SHUT_RDWR);
    }
    listeners_.clear();
}

AudioTransferResult BackgroundAudioTransfer::put(const std::filesystem::path& fileURL, const std::string& to,
                                                 const std::string& contentType, const std::string& itemKey) {
    // From here on the upload depends on the descriptor, not the path, so the file may be renamed
    // or unlinked while it is being sent.
    auto body = std::make_shared<FileDescriptor>(::open(fileURL.c_str(), O_RDONLY | O_CLOEXEC));
    if (!body->isOpen()) {
        return {std::nullopt, 0, "Failed to open/read local data from file/application"};
    }
    return putBody(std::move(body), to, contentType, itemKey);
}

AudioTransferResult BackgroundAudioTransfer::putBody(std::shared_ptr<const FileDescriptor> body,
                                                     const std::string& to, const std::string& contentType,
                                                     const std::string& itemKey) {
    // A refused address is answered before an agent is contacted or started.
    if (auto refused = CurlPutRunner::refusal(to)) {
        return *refused;
    }
    if (!folders_) {
        return agentUnavailable();
    }
    // When the agent cannot take the request, handOver finishes the key itself while this callback
    // is still running. The loop covers the other case, a connection lost before its completion
    // arrives.
    return waiters_.awaitCompletion(itemKey, [&] {
        handOver(body, to, contentType, itemKey);
        startReconcileLoopIfNeeded();
    });
}

void BackgroundAudioTransfer::handOver(std::shared_ptr<const FileDescriptor> body, const std::string& to,
                                       const std::string& contentType, const std::string& itemKey) {
    const nlohmann::json request{{"op", "put"}, {"key", itemKey}, {"url", to}, {"contentType", contentType}};
    // A put may start the agent unconditionally; the queries do so only if a journal exists, or
    // not at all.
    auto ack = exchange(request, body->get(), true);
    if (!ack) {
        waiters_.finish(itemKey, agentUnavailable());
        return;
    }
    if (!ack->message.value("ok", false)) {
        waiters_.finish(itemKey,
                        {std::nullopt, 0, ack->message.value("error", std::string(kUnavailableMessage))});
        return;
    }
    // The connection stays open after the acknowledgement because the completion arrives on it.
    // The listener reads from it and the destructor shuts it down, hence the shared ownership.
    auto connection = std::make_shared<FileDescriptor>(std::move(ack->connection));
    std::lock_guard lock(connectionMutex_);
    connections_.push_back(connection);
    listeners_.emplace_back([this, connection, itemKey] {
        const auto done = upload_agent::receiveMessage(connection->get());
        if (done && done->message.contains("done")) {
            waiters_.finish(itemKey, resultFromCompletion(done->message["done"]));
        }
        // A connection lost without a completion is left to the reconcile.
    });
}

std::map<std::string, std::int64_t> BackgroundAudioTransfer::inFlight() {
    // Without an answer the map stays empty, just as for an agent with no transfers; callers
    // cannot tell the two apart.
    std::map<std::string, std::int64_t> map;
    const auto answer = ask({{"op", "list"}}, false);
    if (answer && answer->contains("transfers") && (*answer)["transfers"].is_object()) {
        for (const auto& [key, bytes] : (*answer)["transfers"].items()) {
            map[key] = bytes.is_number_integer() ? bytes.get<std::int64_t>() : 0;
        }
    }
    return map;
}

void BackgroundAudioTransfer::cancel(const std::string& itemKey) {
    const auto answer = ask({{"op", "cancel"}, {"key", itemKey}}, false);
    const int count = answer ? answer->value("cancelled", 0) : 0;
    if (count > 0) {
        log_.notice("upload: cancelled " + std::to_string(count) + " transfer(s) for key " + itemKey);
    }
}

std::optional<AudioTransferResult> BackgroundAudioTransfer::keptCompletion(const std::string& itemKey) {
    // This may start the agent, but only when its journal file exists, so asking without one
    // spawns no process.
    const auto answer = ask({{"op", "kept"}, {"key", itemKey}}, journalExists());
    if (!answer || !answer->contains("completion") || !(*answer)["completion"].is_object()) {
        return std::nullopt;
    }
    return resultFromCompletion((*answer)["completion"]);
}

void BackgroundAudioTransfer::forgetCompletion(const std::string& itemKey) {
    ask({{"op", "forget"}, {"key", itemKey}}, false);
}

void BackgroundAudioTransfer::adoptExistingTasks() {
    const auto answer = ask({{"op", "list"}}, journalExists());
    if (!answer || !answer->contains("transfers") || !(*answer)["transfers"].is_object()) {
        return;
    }
    std::map<std::string, std::int64_t> progress;
    for (const auto& [key, bytes] : (*answer)["transfers"].items()) {
        progress[key] = bytes.is_number_integer() ? bytes.get<std::int64_t>() : 0;
    }
    waiters_.recordProgress(progress);
    // Kept completions count too: 2 listed transfers and 1 kept completion are logged as 3.
    const auto count = static_cast<long>(progress.size()) + answer->value("kept", 0L);
    if (count > 0) {
        log_.notice("upload: adopted " + std::to_string(count) + " in-flight transfer(s)");
    }
}

void BackgroundAudioTransfer::reconcileOrphanedTransfers() {
    std::set<std::string> live;
    for (const auto& [key, bytes] : inFlight()) {
        waiters_.recordProgress(key, bytes);
        live.insert(key);
    }
    // The live set is also empty when no agent answers, so reconcile then sees no transfer as
    // live.
    const int resolved = waiters_.reconcile(live);
    if (resolved > 0) {
        log_.notice("upload: reconciled " + std::to_string(resolved) +
                    " transfer(s) with no live task — re-driving");
    }
}

void BackgroundAudioTransfer::startReconcileLoopIfNeeded() {
    std::lock_guard lock(reconcileMutex_);
    if (reconcileRunning_) {
        return;
    }
    reconcileRunning_ = true;
    // The assignment joins an earlier loop's thread. That cannot deadlock here: the flag is seen
    // as false only after that thread has released reconcileMutex_ for the last time.
    reconcileLoop_ = std::jthread([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            options_.sleeper->sleep(options_.reconcileInterval, stop);
            reconcileOrphanedTransfers();
            std::lock_guard relock(reconcileMutex_);
            // The idle check and the clearing of the flag happen under one hold of the lock, so a
            // put cannot rely on a loop that has already decided to end.
            if (waiters_.isIdle()) {
                reconcileRunning_ = false;
                return;
            }
        }
    });
}

void BackgroundAudioTransfer::reissue(const InFlightTransfer& transfer, std::stop_token stop) {
    // putBody blocks until the upload is resolved, so it runs apart from the caller. The copied
    // transfer and the shared pointer keep the body and this object alive for the detached thread;
    // the object must therefore be owned by a shared_ptr.
    std::thread([self = shared_from_this(), transfer] {
        self->putBody(transfer.body, transfer.destination, transfer.contentType, transfer.itemKey);
    }).detach();
    for (int check = 0; check < kReissueChecks; ++check) {
        if (inFlight().contains(transfer.itemKey)) {
            return;
        }
        options_.sleeper->sleep(kReissuePause, stop);
    }
    log_.error("upload: quit hand-off could not confirm " + transfer.itemKey +
               " reached the background session within 1 s; the next launch re-drives it");
}

std::optional<nlohmann::json> BackgroundAudioTransfer::ask(const nlohmann::json& request,
                                                           bool startIfNeeded) {
    if (!folders_) {
        return std::nullopt;
    }
    // Here -1 stands for no body. The connection closes when reply goes out of scope, as only the
    // message is returned.
    auto reply = exchange(request, -1, startIfNeeded);
    return reply ? std::optional(std::move(reply->message)) : std::nullopt;
}

std::optional<BackgroundAudioTransfer::AgentReply> BackgroundAudioTransfer::exchange(
    const nlohmann::json& request, int body, bool startIfNeeded) {
    auto reply = exchangeOnce(request, body);
    if (!reply && startIfNeeded && startAgent()) {
        reply = exchangeOnce(request, body);
    }
    // An answer in another protocol version counts as none, yet does not lead to a new agent: the
    // spawn above happens only when nothing came back.
    if (!reply || reply->message.value("v", 0) != upload_agent::kProtocolVersion) {
        return std::nullopt;
    }
    return reply;
}

std::optional<BackgroundAudioTransfer::AgentReply> BackgroundAudioTransfer::exchangeOnce(
    const nlohmann::json& request, int body) {
    // Needs folders_ to be set, which ask and putBody check before they get here.
    FileDescriptor connection = upload_agent::connectToAgent(*folders_);
    if (!connection.isOpen() || !upload_agent::sendMessage(connection.get(), request, body)) {
        return std::nullopt;
    }
    auto answer = upload_agent::receiveMessage(connection.get());
    if (!answer) {
        return std::nullopt;
    }
    return AgentReply{std::move(connection), std::move(answer->message)};
}

bool BackgroundAudioTransfer::startAgent() const {
    const std::string program = options_.agentExecutable.string();
    std::string flag = "--upload-agent";
    char* arguments[] = {const_cast<char*>(program.c_str()), flag.data(), nullptr};
    std::vector<std::string> variables = agentEnvironment(options_);
    // These pointers lead into variables, which must stay unchanged until posix_spawn has
    // returned.
    std::vector<char*> environment;
    for (auto& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // In a session of its own the agent is detached from this process's terminal and does not get
    // its Ctrl-C.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t spawned = 0;
    const int failed =
        posix_spawn(&spawned, program.c_str(), nullptr, &attributes, arguments, environment.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        return false;
    }
    int status = 0;
    // Waits for the spawned process to exit and reaps it, going on after a signal. The exit status
    // is not examined: true means only that the spawn worked, and the second try in exchange shows
    // whether an agent answers.
    while (waitpid(spawned, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

bool BackgroundAudioTransfer::journalExists() const {
    std::error_code ignored;
    // An error during the lookup counts as no journal.
    return folders_ && std::filesystem::exists(folders_->journal(), ignored);
}

}  // namespace ruzovired
