/*
 * Drives a quit from its first request to the end of the loop, with recorded steps in place of
 * real recordings and uploads. A shared journal collects what each hook of the sequence does, and
 * the tests compare the order of its entries. The sequence is tried first on its own, settle()
 * before handOff(), then inside a coordinator whose waits finish while the test turns the loop.
 * The last test raises real signals in the process and follows them to a single request.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LaunchTestSupport.h"
#include "common/LogCapture.h"
#include "launch/QuitCoordinator.h"
#include "launch/QuitSequence.h"
#include "launch/SignalQuitRequest.h"
#include "storage/FolderMoves.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using std::chrono::system_clock;

// What the quit's collaborators saw, in order; shared with the hand-off's own thread.
struct QuitJournal {
    void note(std::string step) {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    }
    // Returns a copy made under the lock, so a test can keep iterators into it while another
    // thread still adds steps.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return steps;
    }
    std::mutex mutex;
    std::vector<std::string> steps;
};

InFlightTransfer quitTransfer(const std::string& key, system_clock::time_point startedAt) {
    return {key, "https://bucket.a.example/" + key, "/spool/" + key, "audio/aac", startedAt, nullptr};
}

// A quit over doubles: a recording runs, an auto-stop is pending, the given PUTs are in flight.
QuitSequence quitOver(const std::shared_ptr<QuitJournal>& journal, std::vector<InFlightTransfer> inFlight,
                      system_clock::time_point now) {
    QuitSequence sequence;
    // Each hook holds its own share of the journal, so a step noted late still has somewhere to
    // go.
    sequence.settlePendingAutoStop = [journal] { journal->note("settle auto-stop"); };
    // Stopping has two halves: the request is noted at once, the seal only when the returned
    // function is run. That lets a test tell asking from finishing.
    sequence.stopRecording = [journal] {
        journal->note("stopRecording(requested)");
        return [journal] { journal->note("recording sealed"); };
    };
    // Worked out once, while the sequence is built, so the answer stays the same even after the
    // foreground transfers are cancelled.
    sequence.hasForegroundTransfers = [hasAny = !inFlight.empty()] { return hasAny; };
    sequence.handoff.cancelForeground = [journal, inFlight] {
        journal->note("cancel foreground");
        return inFlight;
    };
    sequence.handoff.reissue = [journal](const InFlightTransfer& transfer, std::stop_token) {
        journal->note("reissue " + transfer.itemKey);
    };
    // The clock stands still, so a transfer's age is exactly this time minus its startedAt.
    sequence.handoff.now = [now] { return now; };
    sequence.handoff.sleeper = std::make_shared<ManualSleeper>();
    return sequence;
}

const system_clock::time_point kQuitTime = system_clock::time_point(std::chrono::seconds(1'900'000'000));

TEST(QuitSequence, theRecordingStopsAfterTheAutoStopSettlesAndBeforeTheHandOff) {
    testing::LogCapture logs;
    auto journal = std::make_shared<QuitJournal>();
    const auto sequence = quitOver(journal, {quitTransfer("a", kQuitTime)}, kQuitTime);
    sequence.settle();
    const auto report = sequence.handOff();
    ASSERT_TRUE(report);
    const auto steps = journal->seen();
    // Guards the begin() + 3 below. Later entries, such as the re-issue, are left out of the
    // comparison.
    ASSERT_GE(steps.size(), 3U);
    EXPECT_EQ(
        std::vector<std::string>(steps.begin(), steps.begin() + 3),
        (std::vector<std::string>{"settle auto-stop", "stopRecording(requested)", "cancel foreground"}));
}

TEST(QuitSequence, threeYoungPutsAreReissuedAndOneFromTwoHoursAgoIsLeftForTheNextLaunch) {
    testing::LogCapture logs;
    auto journal = std::make_shared<QuitJournal>();
    // The ages are 5, 7,199, 7,200 and 0 seconds. Two hours is 7,200 seconds and the limit itself
    // counts as too old, so "old" is left while a, b and c go out: 3 and 1.
    const auto sequence =
        quitOver(journal,
                 {quitTransfer("a", kQuitTime - std::chrono::seconds(5)),
                  quitTransfer("b", kQuitTime - std::chrono::seconds(7'199)),
                  quitTransfer("old", kQuitTime - std::chrono::seconds(7'200)), quitTransfer("c", kQuitTime)},
                 kQuitTime);
    EXPECT_EQ(sequence.handOff(), (HandoffReport{3, 1}));
    EXPECT_EQ(
        logs.count(
            "upload: quit hand-off — 3 re-issued on the background session, 1 left for the next launch"),
        1);
}

TEST(QuitSequence, nothingInFlightMeansNoHandOffAndNoLine) {
    testing::LogCapture logs;
    auto journal = std::make_shared<QuitJournal>();
    const auto sequence = quitOver(journal, {}, kQuitTime);
    sequence.settle();
    // With an empty list the report is empty too, and the journal shows that cancelForeground was
    // not even called.
    EXPECT_FALSE(sequence.handOff());
    EXPECT_EQ(journal->seen(), (std::vector<std::string>{"settle auto-stop", "stopRecording(requested)"}));
    EXPECT_EQ(logs.countContaining("quit hand-off"), 0);
}

TEST(QuitCoordinator, manyRequestsMakeOneQuitThatWaitsForTheSealThenEndsTheLoopAfterTheHandOff) {
    testing::launchTestApplication();
    testing::LogCapture logs;
    auto journal = std::make_shared<QuitJournal>();
    int loopEnds = 0;
    QuitCoordinator quit(quitOver(journal, {quitTransfer("a", kQuitTime)}, kQuitTime), [&] { ++loopEnds; });
    quit.requestQuit();
    // The second request comes while the first quit is under way and must add no steps, which the
    // counts of 1 below check.
    quit.requestQuit();
    EXPECT_TRUE(quit.isQuitting());
    ASSERT_TRUE(testing::turnLoopUntil([&] { return loopEnds > 0; }));
    EXPECT_EQ(loopEnds, 1);
    const auto steps = journal->seen();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "settle auto-stop"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "cancel foreground"), 1);
    // If the seal was never noted, this is end(), which is not less than any position, so the
    // comparison below fails as it should.
    const auto sealedAt = std::find(steps.begin(), steps.end(), "recording sealed");
    EXPECT_LT(sealedAt, std::find(steps.begin(), steps.end(), "cancel foreground"))
        << "the uploads are handed off only once the recording is sealed";
    EXPECT_EQ(logs.countContaining("upload: quit hand-off — 1 re-issued"), 1);
}

TEST(QuitCoordinator, aMoveOfRecordingsIsShownAndWaitedForBeforeTheSealAndTheHandOff) {
    testing::launchTestApplication();
    auto journal = std::make_shared<QuitJournal>();
    const auto moves = FolderMoves::make();
    // The move counts as running for as long as this pass is held.
    std::optional<FolderMoves::Pass> moving = moves->begin();
    auto sequence = quitOver(journal, {quitTransfer("a", kQuitTime)}, kQuitTime);
    sequence.finishFolderMove = [journal, moves]() -> QuitSequence::Wait {
        // Without a running move the hook returns an empty Wait: nothing is shown and nothing is
        // waited for.
        if (!moves->running())
            return {};
        journal->note("move shown as finishing");
        return [journal, moves] {
            // The limit is far beyond the length of the test, so it is the release of the pass
            // that ends this wait.
            moves->waitUntilNoneRun(std::chrono::hours(24));
            journal->note("move ended");
        };
    };
    int loopEnds = 0;
    QuitCoordinator quit(std::move(sequence), [&] { ++loopEnds; });

    quit.requestQuit();
    // All three are noted before requestQuit() returns, the move first. The seal and the hand-off
    // are still missing because the pass is held.
    EXPECT_EQ(journal->seen(), (std::vector<std::string>{"move shown as finishing", "settle auto-stop",
                                                         "stopRecording(requested)"}));
    EXPECT_EQ(loopEnds, 0);
    // Ends the move, which lets the wait return and the quit go on.
    moving.reset();

    ASSERT_TRUE(testing::turnLoopUntil([&] { return loopEnds > 0; }));
    const auto steps = journal->seen();
    const auto movedAt = std::find(steps.begin(), steps.end(), "move ended");
    ASSERT_NE(movedAt, steps.end());
    EXPECT_LT(movedAt, std::find(steps.begin(), steps.end(), "recording sealed"));
    EXPECT_LT(movedAt, std::find(steps.begin(), steps.end(), "cancel foreground"));
}

TEST(SignalQuitRequest, sigtermAndSigintMakeOneQuitRequestOnTheLoop) {
    testing::launchTestApplication();
    int requests = 0;
    {
        SignalQuitRequest quitSignals([&] { ++requests; });
        // Must hold before anything is raised: under the default action SIGTERM would end the test
        // process.
        ASSERT_TRUE(quitSignals.isInstalled());
        // raise() returns only after the handler has run, so the zero checked next shows that the
        // handler itself made no request.
        ASSERT_EQ(raise(SIGTERM), 0);
        // The handler only writes to the pipe: the request waits for the loop.
        EXPECT_EQ(requests, 0);
        ASSERT_TRUE(testing::turnLoopUntil([&] { return requests > 0; }));
        ASSERT_EQ(raise(SIGINT), 0);
        ASSERT_EQ(raise(SIGTERM), 0);
        // The condition is never true, so the loop turns for the full 200 ms and a second request
        // would have time to arrive.
        testing::turnLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    EXPECT_EQ(requests, 1);
    // The earlier handlers are back.
    struct sigaction current {};
    // A null new action changes nothing and only reads the current one.
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace ruzovired
