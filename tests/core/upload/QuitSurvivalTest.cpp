// A PUT handed to the upload agent at quit outlives the application killed right after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <chrono>
#include <cstdlib>

#include "AgentTestKit.h"
#include "TransferTestKit.h"
#include "common/LogCapture.h"
#include "common/TextFiles.h"
#include "core/storage/SideStateTestKit.h"
#include "servers/LoopbackServer.h"
#include "support/doubles/ManualSleeper.h"
#include "upload/ForegroundAudioTransfer.h"
#include "upload/TerminationHandoff.h"

extern char** environ;

namespace ruzovired {
namespace {

using testing::eventually;
using testing::kMeKey;

constexpr int kSurvivalChunks = 48;
constexpr std::size_t kSurvivalChunkSize = 64 * 1024;

// The application's part, in a child process: PUT the staged file, run the quit hand-off with the
// production re-issue, report once the agent lists the key, then wait to be killed.
[[noreturn]] void playTheApplication(const std::filesystem::path& staged, const std::string& url,
                                     const BackgroundAudioTransfer::Options& agent, int report) {
    testing::TransferTestClocks clocks;
    auto foreground = std::make_shared<ForegroundAudioTransfer>(clocks.options());
    auto background = std::make_shared<BackgroundAudioTransfer>(agent);
    std::thread put([&] { foreground->put(staged, url, "audio/aac", kMeKey); });
    if (!eventually(
            [&] { return foreground->inFlight().contains(kMeKey) && foreground->inFlight()[kMeKey] > 0; })) {
        _exit(3);
    }
    TerminationHandoff handoff;
    handoff.cancelForeground = [&] { return foreground->cancelAll(); };
    handoff.reissue = [&](const InFlightTransfer& transfer, std::stop_token stop) {
        background->reissue(transfer, stop);
    };
    handoff.sleeper = std::make_shared<ManualSleeper>();
    handoff.run();
    if (!eventually([&] { return background->inFlight().contains(kMeKey); })) {
        _exit(4);
    }
    const char handed = 'h';
    if (write(report, &handed, 1) != 1) {
        _exit(5);
    }
    for (;;) {
        pause();
    }
}

// The variable that makes the re-executed test program play the application.
constexpr const char* kApplicationPart = "ORVIK_TEST_PLAY_APPLICATION";

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Only in the test program re-executed by the survival test, which names its part in the variable:
// staged file, URL, runtime home, state home and report descriptor, one per line.
TEST(QuitSurvivalApplication, PlaysTheApplicationWhenReExecuted) {
    const std::string part = environmentValue(kApplicationPart);
    if (part.empty()) {
        GTEST_SKIP() << "only as the survival test's application";
    }
    const auto lines = testing::linesOf(part);
    ASSERT_EQ(lines.size(), 5u);
    BackgroundAudioTransfer::Options agent{testing::agentProgram(), lines[2], lines[3],
                                           std::make_shared<testing::GateSleeper>(), 60};
    playTheApplication(lines[0], lines[1], agent, std::stoi(lines[4]));
}

// Starts this test program again as the application; its process id.
pid_t startTheApplication(const std::string& part) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=QuitSurvivalApplication.*";
    char* arguments[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    const std::string variable = std::string(kApplicationPart) + "=" + part;
    std::vector<char*> environment;
    for (char** each = environ; *each != nullptr; ++each) {
        environment.push_back(*each);
    }
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) == 0 ? child
                                                                                                      : -1;
}

class QuitSurvivalTest : public ::testing::TestWithParam<bool>, protected testing::StoreFixture {
  protected:
    QuitSurvivalTest() : testing::StoreFixture(GetParam()) {}

    // A recording's "me" channel staged by the store as the uploader would.
    StagedChannel stagedChannel() {
        const auto id = store->begin("evt-1", std::nullopt).id;
        for (int chunk = 0; chunk < kSurvivalChunks; ++chunk) {
            store->appendChannel(
                RecordingChannel::me, id,
                std::vector<std::uint8_t>(kSurvivalChunkSize, static_cast<std::uint8_t>(chunk)));
        }
        store->finalize(id, 60);
        return store->stageChannelForUpload(RecordingChannel::me, id);
    }

    testing::LogCapture log;
    testing::LoopbackServer server;
    testing::AgentHomes homes;
};

TEST_P(QuitSurvivalTest, AHandedOffPutOutlivesTheApplicationAndItsSpoolFile) {
    const StagedChannel staged = stagedChannel();
    const auto digest = sha256(testing::readText(staged.url));
    server.sinkPuts("/channel", testing::PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    int report[2];
    ASSERT_EQ(pipe(report), 0);

    const pid_t application = startTheApplication(
        staged.url.string() + "\n" + server.baseURL() + "/channel\n" + homes.runtimeHome.string() + "\n" +
        homes.stateHome.string() + "\n" + std::to_string(report[1]) + "\n");
    ASSERT_GT(application, 0);
    // Killed on every way out of the test, so no child outlives it.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> killer(&application, [](const pid_t* pid) {
        if (kill(*pid, SIGKILL) == 0) {
            waitpid(*pid, nullptr, 0);
        }
    });
    close(report[1]);
    char handed = 0;
    ASSERT_EQ(read(report[0], &handed, 1), 1);
    close(report[0]);
    // The agent's PUT waits at the pause; the cancelled foreground one waits there too or has ended.
    ASSERT_TRUE(eventually([&] {
        const std::size_t ended = server.sunkPuts().size();
        return server.requestCount("PUT", "/channel") >= 2 && ended < 2 &&
               server.waitForPaused(2 - ended, std::chrono::milliseconds(0));
    }));
    kill(application, SIGKILL);
    waitpid(application, nullptr, 0);
    std::filesystem::remove(staged.url);
    store->sweepSpool();
    server.releasePaused();

    const auto transfer = homes.transport();
    ASSERT_TRUE(eventually([&] { return transfer->keptCompletion(kMeKey).has_value(); }));
    const auto whole = server.sunkPuts();
    ASSERT_TRUE(std::any_of(whole.begin(), whole.end(), [&](const testing::SunkPut& put) {
        return put.complete && put.digest == digest && put.length == staged.byteCount;
    }));
    EXPECT_FALSE(std::filesystem::exists(homes.folders().state / (kMeKey + ".aac")));
    transfer->adoptExistingTasks();
    EXPECT_EQ(log.count("upload: adopted 1 in-flight transfer(s)"), 1);
    EXPECT_EQ(transfer->keptCompletion(kMeKey), (AudioTransferResult{200, staged.byteCount, std::nullopt}));
    transfer->forgetCompletion(kMeKey);
    EXPECT_EQ(transfer->keptCompletion(kMeKey), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(SpoolFolders, QuitSurvivalTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tmpfs" : "disk"; });

}  // namespace
}  // namespace ruzovired
