/*
 * Runs the background upload client against a real agent process and a loopback HTTP server that
 * records the bodies it receives. Puts go from the client over a local socket to the agent, which
 * keeps its own copy of the audio and a journal in its state folder and sends the body to the
 * server. Tests that need a look at the middle of an upload pause the server's sink, inspect or
 * kill the agent, and then release the sink. The client's reconcile loop sleeps on a gate, so a
 * test decides when each round happens. Later tests cover the handover between agents through lock
 * and socket, and the refusal of peers that run as another user.
 */
#include "upload/BackgroundAudioTransfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "AgentTestKit.h"
#include "TransferTestKit.h"
#include "common/LogCapture.h"
#include "common/TextFiles.h"
#include "servers/LoopbackServer.h"
#include "support/AtomicFile.h"
#include "upload/UploadAgentJournal.h"

namespace ruzovired {
namespace {

using testing::kMeKey;
using testing::kThemKey;
using testing::PutSink;

// 4 << 20 is 4,194,304 bytes, four times the 1 << 20 given to the pausing sinks, so a paused put
// still has body left to send.
constexpr std::int64_t kAgentFileSize = 4 << 20;
const std::string kThirdKey = "0F8E2C6A-0000-4E5F-8A9B-0C1D2E3F4A5B-me";

// The fields of /proc/<pid>/stat after the command: 0 is the state, 1 the parent, 3 the session.
std::vector<std::string> procStat(pid_t pid) {
    // The command stands in parentheses and may itself hold spaces or a closing parenthesis, so
    // the search is for the last ") ". For "42 (a) b) S 1 42 42" the values become S, 1, 42, 42,
    // which puts the parent at index 1 and the session at index 3.
    const std::string text = testing::readText("/proc/" + std::to_string(pid) + "/stat");
    const auto commandEnd = text.rfind(") ");
    if (commandEnd == std::string::npos) {
        return {};  // the process has gone
    }
    std::istringstream fields(text.substr(commandEnd + 2));
    std::vector<std::string> values;
    for (std::string field; fields >> field;) {
        values.push_back(field);
    }
    return values;
}

// Throws when the process has gone, because procStat is then empty and at() finds no element.
// Index 0 is no use here, as the state is a letter and stol rejects it.
long statField(pid_t pid, std::size_t index) {
    return std::stol(procStat(pid).at(index));
}

// The processes running the agent program with these homes.
int agentsIn(const std::filesystem::path& runtimeHome) {
    int count = 0;
    const std::string wanted = "XDG_RUNTIME_DIR=" + runtimeHome.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code ignored;
        // A link that cannot be read gives an empty path, which does not match the agent program.
        // Entries of /proc that are not processes drop out here too, so the stoi below is reached
        // with a numeric folder name.
        if (std::filesystem::read_symlink(entry.path() / "exe", ignored) != testing::agentProgram()) {
            continue;
        }
        const std::string environment = testing::readText(entry.path() / "environ");
        const auto fields = procStat(std::stoi(entry.path().filename()));
        // Entries in environ end with a NUL byte. Searching with that byte included keeps a home
        // such as /tmp/a from matching /tmp/ab. A killed agent that nobody has reaped yet shows
        // state Z and is not counted as running.
        if (environment.find(wanted + std::string(1, '\0')) != std::string::npos && !fields.empty() &&
            fields.at(0) != "Z") {
            ++count;
        }
    }
    return count;
}

// Declaration order matters: the file is written before its mode is set, and the homes exist
// before they make the transport. Destruction goes the other way, so the fixture lets go of the
// transport before the future, the homes and the server.
class BackgroundAudioTransferTest : public ::testing::Test {
  protected:
    std::string url(const std::string& path = "/channel") const { return server.baseURL() + path; }

    testing::TempDir folder;
    std::filesystem::path file = folder / "channel.aac";
    // Writing the file is an effect of this initializer, so it has to stay below `file` and above
    // the chmod that follows.
    Sha256::Digest digest = testing::writePatternFile(file, kAgentFileSize);
    // Private, as the store stages its spool copies.
    bool privateFile = std::filesystem::exists(file) && chmod(file.c_str(), 0600) == 0;
    testing::LogCapture log;
    testing::LoopbackServer server;
    testing::AgentHomes homes;
    std::future<AudioTransferResult> running;
    std::shared_ptr<BackgroundAudioTransfer> transfer = homes.transport();
};

TEST_F(BackgroundAudioTransferTest, APutThroughTheAgentArrivesWholeAndItsCompletionIsKeptUntilForgotten) {
    server.sinkPuts("/channel", PutSink{});

    EXPECT_EQ(transfer->put(file, url(), "audio/aac", kMeKey),
              (AudioTransferResult{200, kAgentFileSize, std::nullopt}));

    EXPECT_EQ(server.sunkPuts().at(0).digest, digest);
    EXPECT_EQ(transfer->keptCompletion(kMeKey), (AudioTransferResult{200, kAgentFileSize, std::nullopt}));
    // The mask removes the file type bits and keeps the permission, set-id and sticky bits, so a
    // stray special bit would fail the comparison as well.
    EXPECT_EQ(testing::modeOf(homes.folders().journal()) & 07777, 0600u);
    transfer->forgetCompletion(kMeKey);
    EXPECT_EQ(transfer->keptCompletion(kMeKey), std::nullopt);
}

TEST_F(BackgroundAudioTransferTest, ThreeClientsStartingAtOnceLeaveOneAgentInItsOwnSession) {
    server.sinkPuts("/channel", PutSink{});
    // Three separate transports share the same homes but no client object, so agreement on a
    // single agent has to come about between the processes they start.
    std::vector<std::shared_ptr<BackgroundAudioTransfer>> clients{homes.transport(), homes.transport(),
                                                                  homes.transport()};
    std::vector<std::future<AudioTransferResult>> puts;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // Each put gets its own key, since a second put under a running key would not be a
        // separate transfer. The lambda copies `i` and `key`, which change or end with the loop
        // pass while the background call may still be using them.
        const std::string key = std::vector<std::string>{kMeKey, kThemKey, kThirdKey}[i];
        puts.push_back(
            testing::inBackground([&, i, key] { return clients[i]->put(file, url(), "audio/aac", key); }));
    }
    for (auto& put : puts) {
        EXPECT_EQ(put.get().status, 200);
    }

    // The agents that gave way end at their own pace.
    EXPECT_TRUE(testing::eventually([&] { return agentsIn(homes.runtimeHome) == 1; }));
    const pid_t agent = homes.agentPid();
    // Neither the parent nor the session may be the test's own, so the agent does not hang on the
    // process that happened to start it.
    EXPECT_NE(statField(agent, 1), getpid());
    EXPECT_NE(statField(agent, 3), getsid(0));
    EXPECT_EQ(testing::modeOf(homes.folders().runtime) & 07777, 0700u);
    EXPECT_EQ(testing::modeOf(homes.folders().state) & 07777, 0700u);
}

TEST_F(BackgroundAudioTransferTest, TheAgentsCopyIsPrivateWhileSentAndGoneAfter) {
    // The sink holds the upload after 1 MiB of the 4 MiB, which gives a steady moment to look at
    // the agent's copy and the in-flight list.
    server.sinkPuts("/channel", PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    running = testing::inBackground([&] { return transfer->put(file, url(), "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));
    const auto copy = homes.folders().state / (kMeKey + ".aac");

    EXPECT_EQ(testing::modeOf(copy) & 07777, 0600u);
    EXPECT_TRUE(transfer->inFlight().contains(kMeKey));
    // The release must come before running.get(), which would otherwise wait for an upload that is
    // still held.
    server.releasePaused();
    EXPECT_EQ(running.get().status, 200);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(BackgroundAudioTransferTest, ARefusedDestinationStartsNoAgentAndLeavesNoFile) {
    // The destination is plain http to a host that is not loopback. The missing runtime folder
    // afterwards shows that the refusal came before any preparation for an agent.
    EXPECT_EQ(transfer->put(file, "http://192.0.2.1/x", "audio/aac", kMeKey),
              (AudioTransferResult{std::nullopt, 0, "Unsupported protocol"}));

    EXPECT_FALSE(std::filesystem::exists(homes.folders().runtime));
    EXPECT_FALSE(std::filesystem::exists(homes.folders().state / (kMeKey + ".aac")));
}

TEST_F(BackgroundAudioTransferTest, WithoutAPrivateRuntimeFolderTheAgentIsUnavailable) {
    // Mode 0755 lets other users read and enter the runtime home. The client is made after the
    // change, so it meets the wider mode from its first call.
    chmod(homes.runtimeHome.c_str(), 0755);
    const auto unavailable = homes.transport();

    EXPECT_EQ(unavailable->put(file, url(), "audio/aac", kMeKey),
              (AudioTransferResult{std::nullopt, 0, BackgroundAudioTransfer::kUnavailableMessage}));
    EXPECT_TRUE(unavailable->inFlight().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BackgroundAudioTransferTest, AWaiterWhoseAgentDiedIsResolvedAtTheSecondReconcileThatMissesIt) {
    server.sinkPuts("/channel", PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    running = testing::inBackground([&] { return transfer->put(file, url(), "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));
    ASSERT_TRUE(homes.sleeper->waitForRequest(1));
    // The first wait is requested once a put is pending. Each open() below lets one wait end, and
    // the next request shows that the reconcile in between has finished: the first round sees the
    // transfer live, the second misses it once and the third misses it again and resolves it.
    EXPECT_EQ(homes.sleeper->requests().at(0), 0.2);
    homes.sleeper->open();  // a reconcile that sees the transfer live and learns its progress
    ASSERT_TRUE(homes.sleeper->waitForRequest(2));
    // This is read while the agent still lives, and it becomes the upper bound for the bytes
    // reported after the kill.
    const std::int64_t progress = transfer->inFlight().at(kMeKey);

    homes.killAgent();
    homes.sleeper->open();
    ASSERT_TRUE(homes.sleeper->waitForRequest(3));
    // One miss must not resolve the waiter, so nothing may be logged yet.
    EXPECT_FALSE(log.contains("reconciled"));
    homes.sleeper->open();

    const AudioTransferResult result = running.get();
    EXPECT_EQ(result.status, std::nullopt);
    EXPECT_EQ(result.message, TransferWaiters::kReconciledMessage);
    EXPECT_GT(result.bytesSent, 0);
    // The result carries progress learnt by an earlier reconcile, so it may lag behind the figure
    // read directly afterwards but may not exceed it.
    EXPECT_LE(result.bytesSent, progress);
    transfer.reset();  // joins the reconcile loop, which logs after resuming the waiter
    EXPECT_EQ(log.count("upload: reconciled 1 transfer(s) with no live task — re-driving"), 1);
    server.releasePaused();
}

TEST_F(BackgroundAudioTransferTest, AFreshStartUpReconcileResolvesNothingAndLogsNothing) {
    // No put has been made, so there is no waiter to miss. The empty request list also shows that
    // the call did not set the periodic loop going.
    transfer->reconcileOrphanedTransfers();

    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(homes.sleeper->requests().empty());
}

// What a client of a new process asks first after the agent was killed, and whether the killed
// agent has ended by then or may still be ending (holding its lock, its socket still taking
// connections). Either way a fresh agent must start and report the killed agent's transfer as an
// interrupted completion.
struct FirstQuestionAfterAKill {
    // Serves as the suffix of the test name too, so it must be unique among the cases and use
    // characters that GoogleTest accepts in a name.
    const char* name;
    std::function<void(BackgroundAudioTransfer&)> ask;
    bool waitForTheEnd;

    // GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
    // messages instead of a dump of the struct's bytes.
    friend void PrintTo(const FirstQuestionAfterAKill& question, std::ostream* out) { *out << question.name; }
};

// Joins the ordinary fixture with a parameter. GoogleTest builds a new fixture object per case, so
// no agent, journal or server is carried over from one question to the next.
class AgentKilledTest : public BackgroundAudioTransferTest,
                        public ::testing::WithParamInterface<FirstQuestionAfterAKill> {};

TEST_P(AgentKilledTest, ANewClientStartsAFreshAgentThatReportsTheKilledTransferAsInterrupted) {
    server.sinkPuts("/channel", PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    running = testing::inBackground([&] { return transfer->put(file, url(), "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));
    // The pid is taken while the upload is held, when the agent is known to be running, and is
    // compared later with the pid of its successor.
    const pid_t killed = homes.agentPid();
    if (GetParam().waitForTheEnd) {
        ASSERT_TRUE(homes.killAgentAndWaitForItsEnd());
        // What the killed agent leaves behind: its journal, lock file and socket file.
        ASSERT_TRUE(std::filesystem::exists(homes.folders().journal()));
        ASSERT_TRUE(std::filesystem::exists(homes.folders().lock()));
        ASSERT_TRUE(std::filesystem::exists(homes.folders().socket()));
    } else {
        homes.killAgent();
    }

    // Stands for a client in a new process: it knows nothing of the put, while the first
    // `transfer` keeps its waiter until the end of the test.
    const auto fresh = homes.transport();
    GetParam().ask(*fresh);

    EXPECT_NE(homes.agentPid(), killed);
    EXPECT_EQ(fresh->keptCompletion(kMeKey),
              (AudioTransferResult{std::nullopt, 0, "upload agent restarted; transfer interrupted"}));
    fresh->adoptExistingTasks();
    // At least one, not exactly one: where the first question was already adoptExistingTasks, the
    // message can have been logged before this call.
    EXPECT_GE(log.count("upload: adopted 1 in-flight transfer(s)"), 1);
    EXPECT_FALSE(std::filesystem::exists(homes.folders().state / (kMeKey + ".aac")));
    // The first client's waiter: its transfer is live nowhere, so two reconciles resolve it.
    transfer->reconcileOrphanedTransfers();
    transfer->reconcileOrphanedTransfers();
    EXPECT_EQ(running.get().message, TransferWaiters::kReconciledMessage);
    server.releasePaused();
}

// The answer is dropped because asking is what makes the client look for an agent. The test reads
// the completion again afterwards and checks it there.
void askForTheKeptCompletion(BackgroundAudioTransfer& client) {
    client.keptCompletion(kMeKey);
}
void adoptTheExistingTasks(BackgroundAudioTransfer& client) {
    client.adoptExistingTasks();
}

// Two questions times two states of the killed agent, ended or still ending, give the four cases.
INSTANTIATE_TEST_SUITE_P(
    FirstQuestions, AgentKilledTest,
    ::testing::Values(FirstQuestionAfterAKill{"keptCompletionOnceItEnded", askForTheKeptCompletion, true},
                      FirstQuestionAfterAKill{"adoptExistingTasksOnceItEnded", adoptTheExistingTasks, true},
                      FirstQuestionAfterAKill{"keptCompletionWhileItEnds", askForTheKeptCompletion, false},
                      FirstQuestionAfterAKill{"adoptExistingTasksWhileItEnds", adoptTheExistingTasks, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundAudioTransferTest, AStartingAgentTakesOverFromOneThatHoldsTheLockButNoLongerAnswers) {
    const auto folders = homes.folders();
    createPrivateDirectories(folders.runtime, 0700);
    createPrivateDirectories(folders.state, 0700);
    UploadAgentJournal journal;
    // No upload runs in this test, so the status 200 and the 42 bytes that come back at the end
    // must have been read from this journal by the agent that takes over.
    journal.entries.push_back(
        {kMeKey, std::nullopt, std::nullopt, "audio/aac", 1, false, {200, 42, std::nullopt}});
    journal.save(folders.journal());
    // An agent on its way out: it still holds the lock, and its socket takes connections it never
    // answers.
    FileDescriptor endingLock(::open(folders.lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // A flock lock belongs to the open file description, so it lasts until endingLock is closed
    // below.
    ASSERT_EQ(flock(endingLock.get(), LOCK_EX), 0);
    FileDescriptor endingSocket = upload_agent::listenForClients(folders);
    ASSERT_TRUE(endingSocket.isOpen());

    // Asked in the background because the answer cannot come until this thread gives up the lock.
    // A missing completion becomes a readable message in the comparison instead of an exception.
    running = testing::inBackground([&] {
        const auto kept = transfer->keptCompletion(kMeKey);
        return kept.value_or(AudioTransferResult{std::nullopt, 0, "no kept completion"});
    });
    // First the client, then the agent it starts, which finds the lock held; neither gets an answer.
    int unanswered = 0;
    for (; unanswered < 2; ++unanswered) {
        pollfd waiting{endingSocket.get(), POLLIN, 0};
        // Waits up to ten seconds per connection. On a timeout the loop stops with `unanswered`
        // below 2, so the test fails at the expectation instead of blocking in accept4.
        if (::poll(&waiting, 1, 10'000) != 1) {
            break;
        }
        // Closed without an answer.
        const FileDescriptor connection(accept4(endingSocket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }
    // The socket closes ahead of the lock, so by the time another agent can take the lock the old
    // listener no longer accepts connections.
    endingSocket.close();
    endingLock.close();

    EXPECT_EQ(unanswered, 2);
    EXPECT_EQ(running.get(), (AudioTransferResult{200, 42, std::nullopt}));
}

// The uid the agent of another user runs under.
constexpr uid_t kOtherUser = 65534;

// Starts the agent as another user with `setpriv` and waits until it listens.
bool startAgentAsOtherUser(const testing::AgentHomes& homes) {
    // The paths go into a shell command without quotes, so the homes must not contain spaces or
    // shell characters. `env` hands the agent the same two homes that the test's client uses.
    const std::string command = "setpriv --reuid=" + std::to_string(kOtherUser) +
                                " --regid=" + std::to_string(kOtherUser) +
                                " --clear-groups env XDG_RUNTIME_DIR=" + homes.runtimeHome.string() +
                                " XDG_STATE_HOME=" + homes.stateHome.string() + " " +
                                testing::agentProgram().string() + " --upload-agent";
    return std::system(command.c_str()) == 0;
}

// A plain connection to the socket, without the client's own check of its peer.
FileDescriptor connectUnchecked(const std::filesystem::path& socketPath) {
    FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the buffer is copied, and the address starts zeroed, so the path
    // stays terminated. A longer path is cut and would not name the socket.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return connection;
}

TEST_F(BackgroundAudioTransferTest, AnAgentAndAClientOfDifferentUsersRefuseEachOther) {
    if (getuid() != 0) {
        GTEST_SKIP() << "starting a process as another user needs root";
    }
    // The other user may pass through the test's folder to its homes, and no further.
    ASSERT_EQ(chmod(homes.homes.path().c_str(), 0711), 0);
    ASSERT_EQ(chown(homes.runtimeHome.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(homes.stateHome.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_TRUE(startAgentAsOtherUser(homes));

    // The client's half of the refusal: a listening agent is there, but it runs under another uid,
    // so no open connection is returned.
    EXPECT_FALSE(upload_agent::connectToAgent(homes.folders()).isOpen());
    // Going round the client's check lets the request reach the agent, so that the agent's own
    // refusal can be seen.
    const FileDescriptor unchecked = connectUnchecked(homes.folders().socket());
    ASSERT_TRUE(unchecked.isOpen());
    // The agent closes the connection: the request cannot go out, or no answer comes back.
    const bool sent = upload_agent::sendMessage(unchecked.get(), {{"op", "list"}});
    EXPECT_FALSE(sent && upload_agent::receiveMessage(unchecked.get()).has_value());
}

}  // namespace
}  // namespace ruzovired
