// Runs that do not end on their own: an application killed between its two channels, and a quit
// that hands the running PUT to the real upload agent, whose finished transfer the next run
// finalizes without sending it again.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "AgentTestKit.h"
#include "UploaderTestKit.h"
#include "common/Patience.h"
#include "common/TextFiles.h"
#include "core/storage/SideStateTestKit.h"
#include "support/Text.h"
#include "support/doubles/ManualSleeper.h"
#include "upload/TerminationHandoff.h"

// POSIX leaves this declaration to the program. startUploaderChild copies the entries into the
// child's environment.
extern char** environ;

namespace ruzovired {
namespace {

using Outcome = AudioUploader::Outcome;
using Sound = testing::UploaderChannelSound;

// Names the uploader's part for the test program started again: recordings folder, ledger, server
// URL and recording, one per line.
constexpr const char* kUploaderChildPart = "ORVIK_TEST_UPLOADER_CHILD";

// Only in the test program started by the kill test: one upload run of its own over the parent's
// folder, ledger and server, with the same key.
TEST(AudioUploaderChild, RunsOneUploadWhenStartedByTheKillTest) {
    const char* part = std::getenv(kUploaderChildPart);
    if (part == nullptr) {
        GTEST_SKIP() << "only as the kill test's application";
    }
    const auto lines = testing::linesOf(part);
    ASSERT_EQ(lines.size(), 4u);
    auto store = std::make_shared<RecordingStore>(
        lines[0], std::make_shared<InMemoryRecordingKeyStore>(testing::keyOfByte(0x5a)));
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    testing::storePairing(*credentials);
    // LoopbackClient is built around a server object, so this one just fills that place. The URL
    // handed to client() is the parent's, from the third line of the part.
    const testing::LoopbackServer unused;
    const testing::LoopbackClient loopback(unused, credentials);
    const testing::TransferTestClocks clocks;
    auto transport =
        std::make_shared<RoutedAudioTransfer>(std::make_shared<ForegroundAudioTransfer>(clocks.options()),
                                              std::make_shared<ScriptedAudioTransfer>());
    const AudioUploader uploader(store, loopback.client(0, std::nullopt, lines[2]),
                                 AuthorizationStore(lines[1]), transport);
    uploader.upload(*Uuid::parse(lines[3]));
    // Ends the process at once, without destructors or the rest of gtest's run, should the upload
    // return before the parent's kill arrives.
    _exit(0);
}

// Starts this same binary again, found through /proc/self/exe and filtered down to the child test.
// Returns the process id, or -1 when posix_spawn reports an error; the caller has to reap the
// child with waitpid.
pid_t startUploaderChild(const std::string& part) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=AudioUploaderChild.*";
    // posix_spawn takes pointers to non-const characters and a null at the end of both lists. The
    // strings behind them are locals that live until the call has returned.
    char* arguments[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    const std::string variable = std::string(kUploaderChildPart) + "=" + part;
    std::vector<char*> environment{const_cast<char*>(variable.c_str())};
    for (char** each = environ; *each != nullptr; ++each) {
        environment.push_back(*each);
    }
    environment.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) == 0 ? child
                                                                                                      : -1;
}

// The child gets through "me" and is held by the server at "them", so the kill leaves one channel
// finalized on disk and the other open. The second run, in this process, has that stored state as
// its starting point.
TEST(AudioUploaderKilled, ARunKilledAfterItsFirstChannelLeavesUploadingAndTheNextRunSendsOnlyTheOther) {
    testing::UploaderWorld world;
    const auto id = world.recording(Sound::loud, Sound::loud, RecordingRole::elected);
    world.serveUploads(200, "them");

    const pid_t child = startUploaderChild(world.root.string() + "\n" + world.ledger.fileURL().string() +
                                           "\n" + world.server.baseURL() + "\n" + id.string() + "\n");
    ASSERT_GT(child, 0);
    // Kept in a variable instead of asserted here: a failed ASSERT returns from the test at once
    // and would leave the child running and unreaped.
    const bool reachedThem = world.server.waitForHeld(1);
    // SIGKILL cannot be caught, so the child has no chance to tidy its state. Once waitpid returns
    // it can write nothing more, and the state read next is what the kill left.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(reachedThem);
    const auto left = world.uploadState(id);
    EXPECT_EQ(left.phase, UploadPhase::uploading);
    EXPECT_TRUE(left.me->isFinalized);
    EXPECT_FALSE(left.them->isFinalized);
    world.serveUploads();
    world.server.releaseHeld();
    // Marks where the earlier requests end, so the slice compared below starts with the second
    // run.
    const std::size_t before = world.exchange().size();

    EXPECT_EQ(world.uploader().upload(id), Outcome::uploaded());

    const auto seen = world.exchange();
    EXPECT_EQ(std::vector<std::string>(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end()),
              (std::vector<std::string>{"POST /api/ruzovired/audio/presign", "PUT /put/them",
                                        "POST /api/ruzovired/audio/finalize"}));
    EXPECT_EQ(testing::lastBodyOf(world.server, "POST", testing::kUploaderPresignPath).at("channel"), "them");
    // Compares the whole entry, so a second run that touched the upload id or byte counts of "me"
    // would fail here.
    EXPECT_EQ(world.uploadState(id).me, left.me);
    EXPECT_EQ(world.uploadState(id).phase, UploadPhase::uploaded);
    EXPECT_TRUE(testing::entriesOf(world.spool()).empty());
}

TEST(AudioUploaderQuit, AnUploadHandedToTheAgentIsFinalizedOnceItEndsWithoutBeingSentAgain) {
    testing::UploaderWorld world;
    // Declared after the world and before the transport, so at the end the transport goes first,
    // then the agent is killed, and the server goes last.
    const testing::AgentHomes homes;
    const auto background = homes.transport();
    const auto uploader = world.uploader(std::make_shared<RoutedAudioTransfer>(world.foreground, background));
    const auto id = world.recording(Sound::loud, Sound::absent, RecordingRole::elected);
    const Uuid uploadId = world.uploadState(id).me->uploadId;
    const std::string key = AudioUploader::transferKey(id, RecordingChannel::me);
    world.serveUploads();
    world.server.sinkPuts("/put/me", testing::PutSink{200, 1024, std::nullopt, std::nullopt});

    // The run's PUT is paused by the server when the application quits.
    auto run = std::async(std::launch::async, [&] { return uploader.upload(id); });
    ASSERT_TRUE(world.server.waitForPaused(1));
    // The handoff passes on what cancelAll returns, so the transfer must be listed as in flight
    // before the handoff runs.
    ASSERT_TRUE(testing::eventuallyTrue([&] { return world.foreground->inFlight().contains(key); }));
    TerminationHandoff handoff;
    handoff.cancelForeground = [&] { return world.foreground->cancelAll(); };
    handoff.reissue = [&](const InFlightTransfer& transfer, std::stop_token stop) {
        background->reissue(transfer, stop);
    };
    handoff.sleeper = std::make_shared<ManualSleeper>();
    EXPECT_EQ(handoff.run(), (HandoffReport{1, 0}));
    EXPECT_EQ(run.get(), Outcome::cancelled());
    const auto handedOff = world.uploadState(id);
    // Pending with attempt 0 and no error means the handoff was not counted as a failure.
    EXPECT_EQ(handedOff.phase, UploadPhase::pending);
    EXPECT_EQ(handedOff.attempt, 0);
    EXPECT_EQ(handedOff.lastError, std::nullopt);

    // While the agent still sends, a run has nothing to do.
    ASSERT_TRUE(testing::eventuallyTrue([&] { return world.server.requestCount("PUT", "/put/me") == 2; }));
    ASSERT_TRUE(testing::eventuallyTrue([&] { return background->inFlight().contains(key); }));
    const auto before = world.meta(id);
    EXPECT_EQ(uploader.upload(id), Outcome::notDue());
    EXPECT_EQ(world.meta(id), before);
    EXPECT_EQ(world.server.requestCount("PUT", "/put/me"), 2u);
    EXPECT_EQ(world.server.requestCount("POST", testing::kUploaderPresignPath), 1u);

    // Once the agent's PUT has its 200, the next run only finalizes.
    world.server.releasePaused();
    // Releasing the server does not mean the agent has recorded its result yet. The next run
    // depends on that kept completion, so it must wait for it.
    ASSERT_TRUE(testing::eventuallyTrue([&] { return background->keptCompletion(key).has_value(); }));
    EXPECT_EQ(background->keptCompletion(key)->status, 200);
    EXPECT_EQ(uploader.upload(id), Outcome::uploaded());

    EXPECT_EQ(world.server.requestCount("POST", testing::kUploaderPresignPath), 1u);
    EXPECT_EQ(world.server.requestCount("PUT", "/put/me"), 2u);
    EXPECT_EQ(world.server.requestCount("POST", testing::kUploaderFinalizePath), 1u);
    EXPECT_EQ(testing::lastBodyOf(world.server, "POST", testing::kUploaderFinalizePath).at("uploadId"),
              asciiLowercase(uploadId.string()));
    const auto finished = world.uploadState(id);
    EXPECT_EQ(finished.phase, UploadPhase::uploaded);
    EXPECT_TRUE(finished.me->isFinalized);
    EXPECT_EQ(finished.me->uploadId, uploadId);
    // The completion is dropped after the finalize, so a later run does not find it again.
    EXPECT_EQ(background->keptCompletion(key), std::nullopt);
    EXPECT_TRUE(testing::entriesOf(world.spool()).empty());
}

}  // namespace
}  // namespace ruzovired
