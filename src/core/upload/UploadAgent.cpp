#include "upload/UploadAgent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

#include "support/AtomicFile.h"
#include "support/PosixWrites.h"
#include "support/SystemMonotonicClock.h"
#include "support/SystemSleeper.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

constexpr int kAgentAcceptWaitMs = 1000;
// How long a starting agent waits for the lock of one that no longer answers.
constexpr int kTakeOverAttempts = 250;
constexpr double kTakeOverPause = 0.02;
constexpr const char* kInterruptedMessage = "upload agent restarted; transfer interrupted";

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

FileDescriptor lockedFile(const std::filesystem::path& path, int operation) {
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file.isOpen() || flock(file.get(), operation) != 0) {
        return {};
    }
    return file;
}

// Whether an agent answers on the socket (within a second), whatever its protocol version.
bool agentAnswers(const upload_agent::Folders& folders) {
    const FileDescriptor connection = upload_agent::connectToAgent(folders);
    const timeval limit{1, 0};
    return connection.isOpen() &&
           setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
           upload_agent::sendMessage(connection.get(), {{"op", "list"}}) &&
           upload_agent::receiveMessage(connection.get()).has_value();
}

// The per-user agent lock; none when another agent holds it and serves. The lock alone tells
// whether an agent lives: a killed one holds it until its last thread is gone, and may leave
// "agent.sock" and its process id behind for good. So a holder that does not answer is taken for
// one that is ending, and its lock is waited for, a few seconds at most.
FileDescriptor takeAgentLock(const upload_agent::Folders& folders) {
    FileDescriptor running = lockedFile(folders.lock(), LOCK_EX | LOCK_NB);
    if (running.isOpen() || agentAnswers(folders)) {
        return running;
    }
    SystemSleeper pause;
    for (int attempt = 0; attempt < kTakeOverAttempts && !running.isOpen(); ++attempt) {
        pause.sleep(kTakeOverPause, {});
        running = lockedFile(folders.lock(), LOCK_EX | LOCK_NB);
    }
    return running;
}

// A flushed private copy of the body, for a body that has no name left or lives on another file
// system.
bool copyBody(int body, const std::filesystem::path& target) {
    FileDescriptor copy(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!copy.isOpen()) {
        return false;
    }
    std::string block(1 << 20, '\0');
    for (off_t offset = 0;;) {
        const ssize_t got = pread(body, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (writeAll(copy.get(), std::string_view(block.data(), static_cast<std::size_t>(got))) != 0) {
            return false;
        }
        offset += got;
    }
    return fsync(copy.get()) == 0 && copy.close() == 0;
}

// Gives the received body a name of the agent's own: a link when the file still has a name on this
// file system, else a copy, so the spool sweep never takes what is being sent. The name is flushed
// into its folder before the journal names it, so a power loss cannot leave an entry without body.
bool keepBody(int body, const std::filesystem::path& target) {
    ::unlink(target.c_str());
    const std::string source = "/proc/self/fd/" + std::to_string(body);
    const bool named = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                       copyBody(body, target);
    if (named && syncFolder(target.parent_path()) == 0) {
        return true;
    }
    ::unlink(target.c_str());
    return false;
}

nlohmann::json errorAnswer(const std::string& text) {
    return {{"error", text}};
}

nlohmann::json completionJson(const AudioTransferResult& result) {
    nlohmann::json json{{"bytes", result.bytesSent}};
    json["status"] = result.status ? nlohmann::json(*result.status) : nlohmann::json();
    json["message"] = result.message ? nlohmann::json(*result.message) : nlohmann::json();
    return json;
}

}  // namespace

UploadAgent::UploadAgent(upload_agent::Folders folders, FileDescriptor listening,
                         std::shared_ptr<const MonotonicClock> clock)
    : folders_(std::move(folders)), listening_(std::move(listening)), clock_(std::move(clock)) {
    journal_ = UploadAgentJournal::load(folders_.journal());
    interruptLeftovers();
    runner_ = std::make_unique<CurlPutRunner>(
        CurlPutRunner::Options{std::make_shared<SystemMonotonicClock>(), std::make_shared<SystemSleeper>()},
        [](const std::string&, std::int64_t) {},
        [this](const std::string& key, const AudioTransferResult& result) { completed(key, result); });
}

UploadAgent::~UploadAgent() {
    runner_.reset();
    connections_.clear();
}

void UploadAgent::interruptLeftovers() {
    std::lock_guard lock(mutex_);
    for (auto& entry : journal_.entries) {
        if (entry.running) {
            entry.running = false;
            entry.url.reset();
            entry.result = {std::nullopt, entry.result.bytesSent, kInterruptedMessage};
        }
        entry.copy.reset();
    }
    // No transfer runs yet, so no copy is being sent.
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(folders_.state, ignored)) {
        if (file.path().extension() == ".aac") {
            std::filesystem::remove(file.path(), ignored);
        }
    }
    saveJournalLocked();
}

void UploadAgent::saveJournalLocked() {
    try {
        if (journal_.entries.empty()) {
            std::filesystem::remove(folders_.journal());
        } else {
            journal_.save(folders_.journal());
        }
    } catch (const std::exception&) {
        // The transfers go on; the next save tries again.
    }
}

void UploadAgent::serve() {
    double idleSince = clock_->now();
    for (;;) {
        pollfd waiting{listening_.get(), POLLIN, 0};
        if (poll(&waiting, 1, kAgentAcceptWaitMs) > 0) {
            FileDescriptor connection(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection.isOpen() && upload_agent::peerIsSameUser(connection.get())) {
                std::lock_guard lock(mutex_);
                connections_.emplace_back([this, owned = std::make_shared<FileDescriptor>(std::move(
                                                     connection))] { serveConnection(std::move(*owned)); });
            }
        }
        const double now = clock_->now();
        if (!runner_->live().empty()) {
            idleSince = now;
            continue;
        }
        bool mismatch = false;
        {
            std::lock_guard lock(mutex_);
            mismatch = versionMismatch_;
        }
        if (mismatch || now - idleSince >= kIdleExit) {
            break;
        }
    }
    ::unlink(folders_.socket().c_str());
    std::lock_guard lock(mutex_);
    saveJournalLocked();
}

void UploadAgent::serveConnection(FileDescriptor connection) {
    auto request = upload_agent::receiveMessage(connection.get());
    if (!request) {
        return;
    }
    std::optional<PutJob> accepted;
    const nlohmann::json reply = answer(request->message, request->descriptor, connection.get(), accepted);
    upload_agent::sendMessage(connection.get(), reply);
    // Started only once the answer is on its way: the completion, sent on the same connection, can
    // then never reach the client before it, nor can the agent's end take the answer with it.
    if (accepted)
        runner_->start(std::move(*accepted));
    if (reply.value("ok", false) && request->message.value("op", "") == "put") {
        // Held open until the completion is sent (or the client goes away).
        char ignored = 0;
        while (recv(connection.get(), &ignored, 1, 0) > 0) {
        }
        std::lock_guard lock(mutex_);
        for (auto each = waiting_.begin(); each != waiting_.end(); ++each) {
            if (each->second == connection.get()) {
                waiting_.erase(each);
                break;
            }
        }
    }
}

nlohmann::json UploadAgent::answer(const nlohmann::json& request, FileDescriptor& descriptor, int connection,
                                   std::optional<PutJob>& accepted) {
    if (request.value("v", 0) != upload_agent::kProtocolVersion) {
        std::lock_guard lock(mutex_);
        versionMismatch_ = true;
        return errorAnswer("version");
    }
    const std::string op = request.value("op", "");
    const std::string key = request.value("key", "");
    if (op == "list") {
        nlohmann::json transfers = nlohmann::json::object();
        for (const auto& live : runner_->live()) {
            transfers[live.itemKey] = live.bytesSent;
        }
        std::lock_guard lock(mutex_);
        const auto kept = std::count_if(journal_.entries.begin(), journal_.entries.end(),
                                        [](const auto& entry) { return !entry.running; });
        return {{"transfers", transfers}, {"kept", kept}};
    }
    if (!upload_agent::isTransferItemKey(key)) {
        return errorAnswer("bad key");
    }
    if (op == "put") {
        return acceptPut(request, descriptor, connection, accepted);
    }
    if (op == "cancel") {
        return {{"cancelled", runner_->cancel(key)}};
    }
    std::lock_guard lock(mutex_);
    auto* entry = journal_.find(key);
    if (op == "kept") {
        return {{"completion", entry && !entry->running ? completionJson(entry->result) : nlohmann::json()}};
    }
    if (op == "forget") {
        if (entry && !entry->running) {
            std::erase_if(journal_.entries, [&](const auto& each) { return each.key == key; });
            saveJournalLocked();
        }
        return {{"ok", true}};
    }
    return errorAnswer("unknown request");
}

nlohmann::json UploadAgent::acceptPut(const nlohmann::json& request, FileDescriptor& descriptor,
                                      int connection, std::optional<PutJob>& accepted) {
    const std::string key = request.value("key", "");
    const std::string url = request.value("url", "");
    if (!descriptor.isOpen()) {
        return errorAnswer("no body");
    }
    if (const auto refused = CurlPutRunner::refusal(url)) {
        return errorAnswer(*refused->message);
    }
    const auto copy = folders_.state / (key + ".aac");
    std::lock_guard lock(mutex_);
    if (auto* entry = journal_.find(key); entry && entry->running) {
        return errorAnswer("a transfer for " + key + " is already in flight");
    }
    if (!keepBody(descriptor.get(), copy)) {
        return errorAnswer("the body could not be kept");
    }
    auto body = std::make_shared<FileDescriptor>(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    std::erase_if(journal_.entries, [&](const auto& each) { return each.key == key; });
    journal_.entries.push_back(
        {key, url, copy, request.value("contentType", ""), secondsSinceEpoch(), true, {}});
    saveJournalLocked();
    waiting_[key] = connection;
    accepted = PutJob{key, url, request.value("contentType", ""), body};
    return {{"ok", true}};
}

void UploadAgent::completed(const std::string& key, const AudioTransferResult& result) {
    int connection = -1;
    {
        std::lock_guard lock(mutex_);
        if (auto* entry = journal_.find(key)) {
            entry->running = false;
            entry->url.reset();
            entry->result = result;
            if (entry->copy) {
                ::unlink(entry->copy->c_str());
                entry->copy.reset();
            }
        }
        saveJournalLocked();
        if (const auto found = waiting_.find(key); found != waiting_.end()) {
            connection = found->second;
            waiting_.erase(found);
        }
        if (connection >= 0) {
            upload_agent::sendMessage(connection, {{"done", completionJson(result)}});
            shutdown(connection, SHUT_RDWR);
        }
    }
}

int runUploadAgent() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        return 1;
    }
    const pid_t agent = fork();
    if (agent < 0) {
        return 1;
    }
    if (agent > 0) {
        // The spawned process: return once the agent listens or has given way.
        ::close(ready[1]);
        char ignored = 0;
        while (::read(ready[0], &ignored, 1) > 0) {
        }
        ::close(ready[0]);
        return 0;
    }
    ::close(ready[0]);
    FileDescriptor readyWrite(ready[1]);
    const auto folders = upload_agent::foldersFromEnvironment();
    if (!folders) {
        return 1;
    }
    try {
        createPrivateDirectories(folders->runtime, 0700);
        createPrivateDirectories(folders->state, 0700);
    } catch (const std::exception&) {
        return 1;
    }
    if (!xdg::isUsableRuntimeDir(folders->runtime) || !xdg::isUsableRuntimeDir(folders->state)) {
        return 1;
    }
    FileDescriptor starting = lockedFile(folders->startLock(), LOCK_EX);
    if (!starting.isOpen()) {
        return 0;
    }
    FileDescriptor running = takeAgentLock(*folders);
    if (!running.isOpen()) {
        return 0;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(running.get(), 0) != 0 || pwrite(running.get(), pid.data(), pid.size(), 0) < 0) {
        return 1;
    }
    FileDescriptor listening = upload_agent::listenForClients(*folders);
    if (!listening.isOpen()) {
        return 1;
    }
    UploadAgent server(*folders, std::move(listening), std::make_shared<SystemMonotonicClock>());
    starting.close();
    readyWrite.close();
    server.serve();
    return 0;
}

}  // namespace ruzovired
