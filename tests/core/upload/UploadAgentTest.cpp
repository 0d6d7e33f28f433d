// The agent's own lifetime, served in this process on a manual clock: when it ends and what it
// leaves behind.
#include "upload/UploadAgent.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <thread>

#include "AgentTestKit.h"
#include "TransferTestKit.h"
#include "common/Patience.h"
#include "servers/LoopbackServer.h"
#include "support/AtomicFile.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using testing::kMeKey;

// 2 MiB, twice the 1 MiB figure given to the PutSink below, so the transfer is still unfinished
// when the server pauses it.
constexpr std::int64_t kAgentTestFileSize = 2 << 20;
constexpr double kAgentTestStart = 1000;
const AudioTransferResult kKeptTestCompletion{200, 42, std::nullopt};

// One request as a raw line, so that its protocol version can be any; the answer within ten seconds.
std::optional<nlohmann::json> agentAnswer(const upload_agent::Folders& folders, const std::string& line) {
    const FileDescriptor connection = upload_agent::connectToAgent(folders);
    // Bounds the read, so an agent that accepts the connection but stays silent gives no answer
    // instead of hanging the test.
    const timeval limit{10, 0};
    // A partial send counts as failure too. MSG_NOSIGNAL turns a connection the agent has closed
    // into an error return; otherwise SIGPIPE would end the test process.
    if (!connection.isOpen() ||
        setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        send(connection.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        return std::nullopt;
    }
    auto answer = upload_agent::receiveMessage(connection.get());
    return answer ? std::optional(std::move(answer->message)) : std::nullopt;
}

std::string listLine(int version) {
    return nlohmann::json{{"op", "list"}, {"v", version}}.dump() + "\n";
}

// An agent served on a thread of the test, its journal holding one kept completion for kMeKey.
class UploadAgentTest : public ::testing::Test {
  protected:
    // The order matters: the folders must exist before the journal is saved, the journal must be
    // on disk before the agent is built, and the socket listens before the serving thread starts,
    // so a client can connect at once.
    UploadAgentTest() {
        createPrivateDirectories(folders.runtime, 0700);
        createPrivateDirectories(folders.state, 0700);
        UploadAgentJournal journal;
        // The entry has a completion but neither a URL nor a copy, so it is no live transfer and
        // does not keep the agent running.
        journal.entries.push_back(
            {kMeKey, std::nullopt, std::nullopt, "audio/aac", 1, false, kKeptTestCompletion});
        journal.save(folders.journal());
        agent = std::make_unique<UploadAgent>(folders, upload_agent::listenForClients(folders), clock);
        serving = std::async(std::launch::async, [this] { agent->serve(); });
    }
    // A future from std::async waits in its destructor until serve() returns, so an agent still
    // serving would hang the test there. The answer is ignored because the agent may already have
    // ended.
    ~UploadAgentTest() override {
        // An agent a failed test left serving ends at its next look at the clock.
        clock->advance(UploadAgent::kIdleExit);
        agentAnswer(folders, listLine(upload_agent::kProtocolVersion));
    }

    bool servingEnds() {
        return serving.wait_for(ruzovired::testing::kPatience) == std::future_status::ready;
    }
    std::string liveLine() const { return listLine(upload_agent::kProtocolVersion); }

    testing::AgentHomes homes;
    upload_agent::Folders folders = homes.folders();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kAgentTestStart);
    std::unique_ptr<UploadAgent> agent;
    // Declared last and therefore destroyed first: its destructor waits for serve(), which still
    // uses the agent and the clock.
    std::future<void> serving;
};

// forgetFirst drops the kept completion before the idle time runs out, which leaves the journal
// with nothing to hold; journalStays is what the folder should then show.
struct IdleEnding {
    const char* name;
    bool forgetFirst;
    bool journalStays;

    friend void PrintTo(const IdleEnding& ending, std::ostream* out) { *out << ending.name; }
};

class UploadAgentIdleTest : public UploadAgentTest, public ::testing::WithParamInterface<IdleEnding> {};

TEST_P(UploadAgentIdleTest, AnAgentWithoutALiveTransferEndsAfterAMinuteDeletingAnEmptyJournal) {
    const auto client = homes.transport();
    // Also shows that the agent has read the journal written by the fixture.
    EXPECT_EQ(client->keptCompletion(kMeKey), kKeptTestCompletion);
    if (GetParam().forgetFirst) {
        client->forgetCompletion(kMeKey);
    }

    // A tenth of a second short of the limit, counted from the manual clock's start; the client's
    // requests above were made at that same instant.
    clock->setT(kAgentTestStart + UploadAgent::kIdleExit - 0.1);
    ASSERT_TRUE(agentAnswer(folders, liveLine()));
    // Taken only after the agent looked at the clock once the first answer had been sent.
    ASSERT_TRUE(agentAnswer(folders, liveLine()));
    // A wait of zero only looks: the agent must still be serving.
    EXPECT_EQ(serving.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    clock->setT(kAgentTestStart + UploadAgent::kIdleExit);
    // The request makes the agent look at the clock again. Its answer is not checked, since the
    // agent may end without giving one.
    agentAnswer(folders, liveLine());

    ASSERT_TRUE(servingEnds());
    EXPECT_FALSE(std::filesystem::exists(folders.socket()));
    EXPECT_EQ(std::filesystem::exists(folders.journal()), GetParam().journalStays);
}

INSTANTIATE_TEST_SUITE_P(Journals, UploadAgentIdleTest,
                         ::testing::Values(IdleEnding{"keptCompletionStays", false, true},
                                           IdleEnding{"forgottenJournalIsDeleted", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadAgentTest, AClientOfAnotherProtocolVersionIsRefusedAndTheIdleAgentEnds) {
    // The clock is never moved in this test, so it is the version mismatch and not the idle limit
    // that ends the agent.
    const auto answer = agentAnswer(folders, listLine(upload_agent::kProtocolVersion + 1));

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("error", ""), "version");
    EXPECT_FALSE(answer->contains("transfers"));
    ASSERT_TRUE(servingEnds());
    EXPECT_FALSE(std::filesystem::exists(folders.socket()));
    // The kept completion is still in the journal, so a later agent can read it.
    EXPECT_TRUE(std::filesystem::exists(folders.journal()));
}

TEST_F(UploadAgentTest, AnAgentToldOfAnotherProtocolVersionEndsOnlyOnceItsTransferHasEnded) {
    testing::TempDir bodies;
    const auto file = bodies / "channel.aac";
    testing::writePatternFile(file, kAgentTestFileSize);
    testing::LoopbackServer server;
    server.sinkPuts("/channel", testing::PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    const auto client = homes.transport();
    auto running = testing::inBackground(
        [&] { return client->put(file, server.baseURL() + "/channel", "audio/aac", kMeKey); });
    // The mismatch must arrive while the transfer is live; before this point the put may not have
    // reached the server.
    ASSERT_TRUE(server.waitForPaused(1));

    EXPECT_TRUE(agentAnswer(folders, listLine(upload_agent::kProtocolVersion + 1)));
    // Two more answers: the second is taken after the agent has looked at the mismatch.
    EXPECT_TRUE(agentAnswer(folders, liveLine()));
    const auto live = agentAnswer(folders, liveLine());
    // The mismatch does not stop the agent from serving clients of its own version while the
    // transfer runs. An ASSERT here would return before the release below and leave the put
    // blocked.
    EXPECT_TRUE(live && (*live)["transfers"].contains(kMeKey));
    EXPECT_EQ(serving.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Released on every way on, so the transfer (and with it the agent) can end.
    server.releasePaused();

    EXPECT_EQ(running.get(), (AudioTransferResult{200, kAgentTestFileSize, std::nullopt}));
    ASSERT_TRUE(servingEnds());
}

// Answers every request in a version the client does not speak, as a newer or older agent would.
class OtherVersionAgent {
  public:
    // The thread uses the socket and the counter as soon as it starts, so it is the last member.
    // At destruction the jthread asks for the stop and joins before those two go away.
    explicit OtherVersionAgent(const upload_agent::Folders& folders)
        : listening_(upload_agent::listenForClients(folders)),
          thread_([this](std::stop_token stop) { serve(stop); }) {}

    int requests() const { return requests_; }

  private:
    void serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pollfd waiting{listening_.get(), POLLIN, 0};
            // The 50 ms limit lets the loop notice a stop request when no client connects; a
            // timeout and a poll error both lead back to that check.
            if (poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const FileDescriptor connection(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (upload_agent::receiveMessage(connection.get())) {
                ++requests_;
                // Apart from its version the answer looks like a success, with a live transfer and
                // a completion for kMeKey, so a client that skipped the version check would return
                // these values.
                const nlohmann::json answer{{"v", upload_agent::kProtocolVersion + 1},
                                            {"ok", true},
                                            {"transfers", {{kMeKey, 5}}},
                                            {"kept", 1},
                                            {"completion", {{"status", 200}, {"bytes", 5}}}};
                const std::string line = answer.dump() + "\n";
                send(connection.get(), line.data(), line.size(), MSG_NOSIGNAL);
            }
        }
    }

    FileDescriptor listening_;
    std::atomic<int> requests_{0};
    std::jthread thread_;
};

TEST(UploadAgentVersionTest, AClientCountsAnAgentOfAnotherProtocolVersionAsUnavailable) {
    testing::AgentHomes homes;
    createPrivateDirectories(homes.folders().runtime, 0700);
    createPrivateDirectories(homes.folders().state, 0700);
    testing::TempDir bodies;
    const auto file = bodies / "channel.aac";
    testing::writePatternFile(file, 1024);
    testing::LoopbackServer server;
    const OtherVersionAgent other(homes.folders());
    const auto client = homes.transport();

    EXPECT_EQ(client->put(file, server.baseURL() + "/channel", "audio/aac", kMeKey),
              (AudioTransferResult{std::nullopt, 0, BackgroundAudioTransfer::kUnavailableMessage}));
    EXPECT_TRUE(client->inFlight().empty());
    EXPECT_EQ(client->keptCompletion(kMeKey), std::nullopt);
    // One request each for put, inFlight and keptCompletion: the client asks again each time and
    // does not repeat a refused call.
    EXPECT_EQ(other.requests(), 3);
    // The put does not fall back to uploading by itself.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(homes.folders().lock()));
}

}  // namespace
}  // namespace ruzovired
