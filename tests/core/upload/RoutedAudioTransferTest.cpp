/*
 * Runs a router over two transfers: a real foreground one that PUTs to a loopback server, and a
 * scripted continuation that records what it is asked. New PUTs go to the foreground alone, a
 * cancel reaches both, and kept completions are read from and forgotten in the continuation. Two
 * tests start the PUT in the background and wait until the server has paused it, so that they act
 * on a transfer that is surely running.
 */
#include "upload/RoutedAudioTransfer.h"

#include <gtest/gtest.h>

#include "TransferTestKit.h"
#include "common/TempDir.h"
#include "servers/LoopbackServer.h"
#include "upload/ForegroundAudioTransfer.h"
#include "upload/doubles/ScriptedAudioTransfer.h"

namespace ruzovired {
namespace {

using testing::kMeKey;
using testing::kThemKey;

class RoutedAudioTransferTest : public ::testing::Test {
  protected:
    testing::TempDir folder;
    // Members initialise in the order they are declared, so the folder must precede the file, the
    // file its digest, and the clocks and both transfers the router built from them.
    std::filesystem::path file = folder / "channel.aac";
    Sha256::Digest digest = testing::writePatternFile(file, 4 << 20);
    testing::LoopbackServer server;
    testing::TransferTestClocks clocks;
    std::shared_ptr<ScriptedAudioTransfer> continuation = std::make_shared<ScriptedAudioTransfer>();
    std::future<AudioTransferResult> running;
    std::shared_ptr<ForegroundAudioTransfer> foreground =
        std::make_shared<ForegroundAudioTransfer>(clocks.options());
    RoutedAudioTransfer routed{foreground, continuation};
};

TEST_F(RoutedAudioTransferTest, NewPutsGoThroughTheForeground) {
    server.sinkPuts("/channel", testing::PutSink{});

    EXPECT_EQ(routed.put(file, server.baseURL() + "/channel", "audio/aac", kMeKey).status, 200);
    EXPECT_TRUE(continuation->putKeys().empty());
    EXPECT_EQ(server.sunkPuts().at(0).digest, digest);
}

TEST_F(RoutedAudioTransferTest, CancellingCutsTheRunningForegroundPutThenAsksTheContinuation) {
    // The sink pauses after 1 MiB of the 4 MiB file, so the PUT cannot finish before the cancel.
    server.sinkPuts("/channel", testing::PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    running = testing::inBackground(
        [&] { return routed.put(file, server.baseURL() + "/channel", "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));

    routed.cancel(kMeKey);

    EXPECT_EQ(running.get().message, "cancelled");
    EXPECT_EQ(continuation->cancelled(), (std::vector<std::string>{kMeKey}));
    server.releasePaused();
}

TEST_F(RoutedAudioTransferTest, InFlightMergesBothWithTheContinuationsCountWinning) {
    server.sinkPuts("/channel", testing::PutSink{200, 1 << 20, std::nullopt, std::nullopt});
    running = testing::inBackground(
        [&] { return routed.put(file, server.baseURL() + "/channel", "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));
    // The foreground also lists kMeKey at this point; the continuation's 7 must replace its count,
    // not add to it, while kThemKey comes from the continuation alone.
    continuation->setInFlight({{kMeKey, 7}, {kThemKey, 9}});

    EXPECT_EQ(routed.inFlight(), (std::map<std::string, std::int64_t>{{kMeKey, 7}, {kThemKey, 9}}));
    server.releasePaused();
}

TEST_F(RoutedAudioTransferTest, KeptCompletionsAreTheContinuations) {
    continuation->keep(kMeKey, {200, 42, std::nullopt});

    EXPECT_EQ(routed.keptCompletion(kMeKey), (AudioTransferResult{200, 42, std::nullopt}));
    EXPECT_EQ(routed.keptCompletion(kThemKey), std::nullopt);
    routed.forgetCompletion(kMeKey);
    EXPECT_EQ(continuation->forgotten(), (std::vector<std::string>{kMeKey}));
}

}  // namespace
}  // namespace ruzovired
