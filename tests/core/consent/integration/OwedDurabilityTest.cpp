// Owed requests survive the death of the process that owed them: a child process writes one of
// each kind and is killed with SIGKILL before anything is sent; a launch run with fresh store
// objects then delivers each exactly once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/TempDir.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedDrain.h"
#include "consent/AuthorizationClient.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::TempDir;
using Instant = AdhocOwedDrain::Instant;

// Also serves as the switch for child mode: without both variables the child test skips itself, so
// a normal run of the whole program does not hang in it.
constexpr const char* kFolderVariable = "ORVIK_OWED_DURABILITY_FOLDER";
constexpr const char* kPipeVariable = "ORVIK_OWED_DURABILITY_PIPE";
// The newline marks the end of the message, and the parent stops reading when it sees it.
constexpr const char* kReady = "owed\n";

const Instant kOwedAt = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours{14};
const PairingIdentity kMe{"user-1", "org-1"};

// The child's part: owe one of each kind through the stores the application uses, say so, then
// wait for the kill.
TEST(OwedDurabilityChild, OwesOneOfEachThenWaitsForTheKill) {
    const char* folder = std::getenv(kFolderVariable);
    const char* pipe = std::getenv(kPipeVariable);
    if (folder == nullptr || pipe == nullptr) {
        GTEST_SKIP() << "runs only as the child process of the durability test";
    }
    // The drain is given only the adhoc store and provides the other two itself. The parent later
    // builds its drain from the same folder in the same way, so both processes meet at the same
    // files.
    const AdhocOwedDrain drain{AdhocOwedStore(AdhocOwedStore::url(folder))};
    drain.revocations().record("adhoc-r", kMe, kOwedAt);
    drain.marks().record("cal-m", kMe, kOwedAt, Uuid::random());
    drain.store().record("adhoc-c", AdhocOwedAction::close, kOwedAt);
    drain.store().recordClassification("adhoc-k", "Weekly", AdhocMeetingType::internalMeeting, std::nullopt,
                                       kOwedAt);

    const int fd = std::atoi(pipe);
    // Sent only after all four recordings have returned. When the parent reads it, everything owed
    // must already be out of this process's hands.
    ASSERT_EQ(::write(fd, kReady, std::string(kReady).size()),
              static_cast<ssize_t>(std::string(kReady).size()));
    // `pause` returns after a handled signal, hence the loop. The test never ends normally, so no
    // destructor or exit code can finish work that the kill is meant to cut off.
    for (;;) {
        ::pause();
    }
}

// Starts this program again in child mode; returns the child's id and the read end of its pipe.
std::pair<pid_t, int> spawnChild(const std::filesystem::path& folder) {
    int fds[2];
    // With close-on-exec set, the child inherits neither of these two descriptors; it receives
    // only the duplicate made below.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end reaches the child under the same number, without close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);

    // `envp` holds bare pointers into these strings, so the vector must stay unchanged and alive
    // until the spawn returns.
    std::vector<std::string> variables{std::string(kFolderVariable) + "=" + folder.string(),
                                       std::string(kPipeVariable) + "=3"};
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    // The inherited environment follows the two new variables, so a lookup that takes the first
    // match finds the new values.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    // On Linux this path leads to the running executable, and the filter below limits the child to
    // its own test. Without the filter the child would run the parent test too and spawn again.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=OwedDurabilityChild.*";
    std::vector<char*> argv{program.data(), filter.data(), nullptr};

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent must also close its copy of the write end. While that is open, a child that died
    // early would never show as end of file, and the reader would wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        throw std::runtime_error("posix_spawn failed");
    }
    // The caller takes over both: it has to close the descriptor and wait for the process.
    return {pid, fds[0]};
}

std::string readUntilClosedOrReady(int fd) {
    std::string received;
    char buffer[64];
    // A pipe may deliver the message in pieces, so reading goes on until the newline. End of file
    // or an error ends it early, and the caller sees the shorter text.
    while (received.find('\n') == std::string::npos) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

TEST(OwedDurabilityTest, WorkOwedBeforeAKillIsSentExactlyOnceAfterIt) {
    TempDir dir;
    const auto [pid, readEnd] = spawnChild(dir.path());
    const auto said = readUntilClosedOrReady(readEnd);
    ::close(readEnd);
    // The child is killed and reaped before `said` is checked; otherwise a failed check would
    // leave the test with a child still waiting.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(said, kReady);
    // SIGKILL cannot be caught, so this confirms that the child got no chance to tidy up or flush
    // anything on its way out.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LoopbackServer server;
    server.script("POST", "/api/ruzovired/recording-authorization/revoke",
                  LoopbackAnswer::json(
                      200, R"({"revocationId":"v","meetingId":"m","revokedAt":"2026-03-05T15:00:00.000Z"})"));
    server.script("POST", "/api/ruzovired/recording-authorization/discard", LoopbackAnswer::json(200, "{}"));
    // The retirement and the classification share this address and differ only in the body. The
    // classification's answer names revision 1, the number its first recording received.
    server.respond("PATCH", "/api/ruzovired/meetings/adhoc", [](const testing::RecordedRequest& request) {
        const bool classifies = request.body.find("\"classify\"") != std::string::npos;
        return LoopbackAnswer::json(200, classifies ? R"({"ok":true,"revision":1})" : "{}");
    });
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    testing::storePairing(*credentials);
    auto api = testing::LoopbackClient(server, credentials).client(0);
    const AuthorizationClient authorization(api, std::nullopt, std::string("dev-1"));
    const AdhocMeetingClient adhoc(api);
    AdhocOwedDrain drain{AdhocOwedStore(AdhocOwedStore::url(dir.path()))};
    // One hour after the requests were owed, so their `notBefore` has passed and all of them are
    // due.
    const auto now = kOwedAt + std::chrono::hours{1};

    const auto report = drain.drain(adhoc, now, AdhocOwedDrain::Scope::launch(), &authorization, kMe);

    EXPECT_EQ(server.requestCount("POST", "/api/ruzovired/recording-authorization/revoke"), 1U);
    EXPECT_EQ(server.requestCount("POST", "/api/ruzovired/recording-authorization/discard"), 1U);
    // One request for the close and one for the classification.
    EXPECT_EQ(server.requestCount("PATCH", "/api/ruzovired/meetings/adhoc"), 2U);
    EXPECT_EQ(report.revocations.size(), 1U);
    EXPECT_EQ(report.marks.size(), 1U);
    EXPECT_EQ(report.retirements.size(), 1U);
    ASSERT_EQ(report.classifications.size(), 1U);
    EXPECT_EQ(report.classifications[0].outcome, ClassificationOutcome::ok());
    EXPECT_TRUE(drain.revocations().all().empty());
    EXPECT_TRUE(drain.marks().all().empty());
    EXPECT_TRUE(drain.store().all().empty());
    EXPECT_TRUE(drain.store().pendingClassifications().empty());

    // Nothing is owed any more, so a second launch at the same time sends nothing: the total stays
    // at 1 + 1 + 2 = 4.
    const auto again = drain.drain(adhoc, now, AdhocOwedDrain::Scope::launch(), &authorization, kMe);
    EXPECT_EQ(server.requests().size(), 4U);
    EXPECT_TRUE(again.revocations.empty() && again.marks.empty() && again.retirements.empty() &&
                again.classifications.empty());
}

}  // namespace
}  // namespace ruzovired
