/*
 * Tests the upload transport that sends a file by libcurl from within the calling process, with a
 * loopback server as the receiving end. A put blocks its caller until the transfer completes, so
 * tests that look at a running one start it in the background and wait until the server or the
 * sleeper holds it. From there they read its progress, cancel it or hand it off, and then collect
 * the result from the future. Retries wait on a substitute sleeper and a manual clock, which lets
 * the offline tests go through long reconnect times without real delay. The last fixture delays
 * the wake-up after a cancel to show the state between cancelling and delivery.
 */
#include "upload/ForegroundAudioTransfer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "TransferTestKit.h"
#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "servers/LoopbackServer.h"

namespace ruzovired {
namespace {

using testing::inBackground;
using testing::kMeKey;
using testing::kThemKey;
using testing::LogCapture;
using testing::LoopbackServer;
using testing::PutSink;
using testing::TempDir;
using testing::writePatternFile;

// 90 MiB: 90 times 1,048,576 is 94,371,840.
constexpr std::int64_t kChannelSize = 94'371'840;
constexpr std::int64_t kSmallSize = 4 << 20;
constexpr std::int64_t kOneMiB = 1 << 20;
constexpr std::int64_t kLongSize = 48 << 20;

// A small channel file and a foreground transport on a manual clock and a gate sleeper.
class ForegroundTransferFixture : public ::testing::Test {
  protected:
    TempDir folder;
    std::filesystem::path smallFile = folder / "small.aac";
    Sha256::Digest smallDigest = writePatternFile(smallFile, kSmallSize);
    // Must stay above the transport, whose options are taken from this clock and sleeper.
    testing::TransferTestClocks clocks;
    // Before the transport: its end completes what still runs, so a failed test never hangs here.
    std::future<AudioTransferResult> running;
    std::future<AudioTransferResult> other;
    std::unique_ptr<ForegroundAudioTransfer> transfer =
        std::make_unique<ForegroundAudioTransfer>(clocks.options());
};

// The members added here are built after the base's and destroyed before them. The capture
// therefore begins once the transport exists, and at the end the server goes first, then the log,
// then the transport and its futures.
class ForegroundAudioTransferTest : public ForegroundTransferFixture {
  protected:
    std::string urlFor(const std::string& path) const {
        // The signature in the query is a marker: the cancel test searches the log for it to show
        // that the signed URL is not written there.
        return server.baseURL() + path + "?X-Amz-Signature=s3cr3tT0ken";
    }

    AudioTransferResult putSmall(const std::string& path, const std::string& key = kMeKey) {
        return transfer->put(smallFile, urlFor(path), "audio/aac", key);
    }

    LogCapture log;
    LoopbackServer server;
};

TEST_F(ForegroundAudioTransferTest, AWholeChannelArrivesWithTheSameDigestAndOnlyThreeHeaders) {
    const auto file = folder / "channel.aac";
    const auto digest = writePatternFile(file, kChannelSize);
    // The pause after 1 MiB leaves most of the body unsent, so the looks below are sure to find
    // the transfer in flight.
    server.sinkPuts("/channel", PutSink{200, kOneMiB, std::nullopt, std::nullopt});

    running = inBackground([&] { return transfer->put(file, urlFor("/channel"), "audio/aac", kMeKey); });
    ASSERT_TRUE(server.waitForPaused(1));
    std::int64_t last = 0;
    // Progress may stand still while the server holds the body but must not go back, hence the
    // comparison with the previous look instead of a strict increase.
    for (int look = 0; look < 5; ++look) {
        const auto inFlight = transfer->inFlight();
        ASSERT_TRUE(inFlight.contains(kMeKey));
        EXPECT_GE(inFlight.at(kMeKey), last);
        last = inFlight.at(kMeKey);
    }
    server.releasePaused();
    const AudioTransferResult received = running.get();

    EXPECT_EQ(received, (AudioTransferResult{200, kChannelSize, std::nullopt}));
    ASSERT_EQ(server.sunkPuts().size(), 1u);
    EXPECT_EQ(server.sunkPuts()[0].digest, digest);
    EXPECT_EQ(server.sunkPuts()[0].length, kChannelSize);
    const auto request = server.requests().at(0);
    std::vector<std::string> names;
    for (const auto& header : request.headers) {
        names.push_back(header.first);
    }
    // Sorting takes the sending order out of the comparison, while the exact list still catches
    // additions. libcurl adds headers such as Accept by default, and Expect for large bodies, so
    // their absence has to be checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(request.header("Content-Type"), "audio/aac");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(kChannelSize));
    EXPECT_TRUE(transfer->inFlight().empty());
}

TEST_F(ForegroundAudioTransferTest, AnErrorStatusIsAResultWithoutMessage) {
    server.sinkPuts("/refused", PutSink{500, std::nullopt, std::nullopt, std::nullopt});

    // The server's refusal is still a complete exchange: the whole size counts as sent and the
    // message stays empty, unlike a transfer that broke off.
    EXPECT_EQ(putSmall("/refused"), (AudioTransferResult{500, kSmallSize, std::nullopt}));
}

TEST_F(ForegroundAudioTransferTest, AConnectionCutMidBodyGivesLibcurlsTextAndThePartSent) {
    // Larger than the loopback's socket buffers, so the cut comes while the body is still going out.
    const auto file = folder / "long.aac";
    writePatternFile(file, kLongSize);
    // The server cuts the connection after 1 MiB of the 48 MiB.
    server.sinkPuts("/cut", PutSink{200, std::nullopt, kOneMiB, std::nullopt});

    const AudioTransferResult result = transfer->put(file, urlFor("/cut"), "audio/aac", kMeKey);

    EXPECT_EQ(result.status, std::nullopt);
    // Only bounds are checked, because bytes already handed to the socket count as sent even if
    // the server never read them, and that amount varies.
    EXPECT_GT(result.bytesSent, 0);
    EXPECT_LT(result.bytesSent, kLongSize);
    ASSERT_TRUE(result.message.has_value());
    EXPECT_FALSE(result.message->empty());
    // The message may end up in logs or on screen, so it must not carry the host of the
    // destination.
    EXPECT_EQ(result.message->find("127.0.0.1"), std::string::npos);
}

TEST_F(ForegroundAudioTransferTest, ARedirectIsTheStatusAndIsNotFollowed) {
    // The target lies on the same server, so following the redirect would show up as a second
    // request.
    server.script(
        "PUT", "/moved",
        testing::LoopbackAnswer::withStatus(302).withHeader("Location", server.baseURL() + "/elsewhere"));

    EXPECT_EQ(putSmall("/moved").status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ForegroundAudioTransferTest, ASecondPutOfARunningKeyReturnsAtOnceWithTheFirstsProgress) {
    server.sinkPuts("/channel", PutSink{200, kOneMiB, std::nullopt, std::nullopt});
    running = inBackground([&] { return putSmall("/channel"); });
    ASSERT_TRUE(server.waitForPaused(1));

    // Called on the test's own thread while the first put is held. If it waited for the first one,
    // the release further down would not be reached.
    const AudioTransferResult second = putSmall("/channel");

    // The first's progress so far: some bytes, and no more than it has sent by now.
    EXPECT_GT(second.bytesSent, 0);
    EXPECT_LE(second.bytesSent, transfer->inFlight().at(kMeKey));
    EXPECT_EQ(second.status, std::nullopt);
    EXPECT_EQ(second.message, "a transfer for " + kMeKey + " is already in flight");
    server.releasePaused();
    EXPECT_EQ(running.get().status, 200);
    // One request in total shows that the second put sent nothing of its own.
    EXPECT_EQ(server.requestCount("PUT", "/channel"), 1u);
}

TEST_F(ForegroundAudioTransferTest, APutForAKeyWhoseTransferEndedProceeds) {
    // This sink does not pause, so each put has ended before the next starts. The key is free
    // again by then, and two requests arrive.
    server.sinkPuts("/channel", PutSink{});

    EXPECT_EQ(putSmall("/channel").status, 200);
    EXPECT_EQ(putSmall("/channel").status, 200);
    EXPECT_EQ(server.requestCount("PUT", "/channel"), 2u);
}

// One refused URL with the name that its test case carries.
struct RefusedDestination {
    const char* name;
    const char* url;
};

class RefusedDestinationTest : public ForegroundAudioTransferTest,
                               public ::testing::WithParamInterface<RefusedDestination> {};

TEST_P(RefusedDestinationTest, AnUnsafeDestinationIsRefusedWithoutARequest) {
    const AudioTransferResult result = transfer->put(smallFile, GetParam().url, "audio/aac", kMeKey);

    EXPECT_EQ(result, (AudioTransferResult{std::nullopt, 0, "Unsupported protocol"}));
    // A refused put must not leave its key behind, or a later put for the same key would be turned
    // away as already in flight.
    EXPECT_TRUE(transfer->inFlight().empty());
    EXPECT_FALSE(transfer->hasInFlightTransfers());
}

// The cases cover two schemes other than HTTP, plain http to a host that is not loopback, and a
// text with no scheme at all.
INSTANTIATE_TEST_SUITE_P(Destinations, RefusedDestinationTest,
                         ::testing::Values(RefusedDestination{"file", "file:///tmp/x"},
                                           RefusedDestination{"ftp", "ftp://127.0.0.1/x"},
                                           RefusedDestination{"httpElsewhere", "http://192.0.2.1/x"},
                                           RefusedDestination{"notAUrl", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForegroundAudioTransferTest, CancellingAKeyCutsItsRunningPutAndLogsNoSignedUrl) {
    server.sinkPuts("/channel", PutSink{200, kOneMiB, std::nullopt, std::nullopt});
    running = inBackground([&] { return putSmall("/channel"); });
    ASSERT_TRUE(server.waitForPaused(1));

    transfer->cancel(kMeKey);
    const AudioTransferResult result = running.get();

    EXPECT_EQ(result.status, std::nullopt);
    EXPECT_EQ(result.message, "cancelled");
    // The message is "cancelled" for a hand-off as well, so this flag is what tells a plain cancel
    // from one made by cancelAll.
    EXPECT_FALSE(result.handedOff);
    EXPECT_EQ(log.messagesIn("upload"),
              (std::vector<std::string>{"upload: cancelled 1 transfer(s) for key " + kMeKey}));
    EXPECT_FALSE(log.contains("s3cr3tT0ken"));
    server.releasePaused();
}

TEST_F(ForegroundAudioTransferTest, CancellingAKeyWithNoLiveTransferDoesNothing) {
    // With no transfer under the key there is nothing to count, so the log line of the test above
    // must not appear with a zero.
    transfer->cancel(kMeKey);

    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ForegroundAudioTransferTest, CancelAllHandsOffEveryLiveTransferInStartOrder) {
    server.sinkPuts("/me", PutSink{200, kOneMiB, std::nullopt, std::nullopt});
    server.sinkPuts("/them", PutSink{200, kOneMiB, std::nullopt, std::nullopt});
    running = inBackground([&] { return putSmall("/me", kMeKey); });
    // Waiting for the first put to be held before starting the second fixes the start order, which
    // the records are then compared against.
    ASSERT_TRUE(server.waitForPaused(1));
    other = inBackground([&] { return putSmall("/them", kThemKey); });
    ASSERT_TRUE(server.waitForPaused(2));

    const auto records = transfer->cancelAll();

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].itemKey, kMeKey);
    EXPECT_EQ(records[0].destination, urlFor("/me"));
    EXPECT_EQ(records[0].fileURL, smallFile);
    EXPECT_EQ(records[0].contentType, "audio/aac");
    // The record brings the body along as an open file, so whoever takes over the upload can read
    // it without opening the path again.
    ASSERT_TRUE(records[0].body);
    EXPECT_TRUE(records[0].body->isOpen());
    EXPECT_EQ(records[1].itemKey, kThemKey);
    EXPECT_EQ(log.messagesIn("upload"),
              (std::vector<std::string>{"upload: cancelled 2 foreground transfer(s) for hand-off"}));
    // Both results are collected before hasInFlightTransfers is checked, because a cancelled
    // transfer counts as in flight until its completion has been delivered.
    const AudioTransferResult meResult = running.get();
    const AudioTransferResult themResult = other.get();
    EXPECT_TRUE(meResult.handedOff);
    EXPECT_TRUE(themResult.handedOff);
    EXPECT_EQ(meResult.message, "cancelled");
    EXPECT_FALSE(transfer->hasInFlightTransfers());
    server.releasePaused();
}

TEST_F(ForegroundAudioTransferTest, CancelAllWithNothingLiveReturnsNothingAndLogsNothing) {
    EXPECT_TRUE(transfer->cancelAll().empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(ForegroundAudioTransferTest, APutIsInFlightFromItsStartUntilItsCompletionIsDelivered) {
    server.sinkPuts("/channel", PutSink{200, kOneMiB, std::nullopt, std::nullopt});
    running = inBackground([&] { return putSmall("/channel"); });
    ASSERT_TRUE(server.waitForPaused(1));

    EXPECT_TRUE(transfer->hasInFlightTransfers());
    server.releasePaused();
    // Waiting for the result comes first: releasing the server alone does not mean that the
    // completion has been delivered.
    running.get();
    EXPECT_FALSE(transfer->hasInFlightTransfers());
}

TEST_F(ForegroundAudioTransferTest, AMissingFileGivesLibcurlsReadTextWithoutARequest) {
    const AudioTransferResult result =
        transfer->put(folder / "gone.aac", urlFor("/channel"), "audio/aac", kMeKey);

    EXPECT_EQ(result.status, std::nullopt);
    EXPECT_TRUE(result.message.has_value());
    // The file fails to open before anything is sent, so the server sees no request although the
    // URL is one it could serve.
    EXPECT_TRUE(server.requests().empty());
}

// Offline: nothing listens on the port until the test starts the server.
class OfflineForegroundTest : public ForegroundTransferFixture {
  protected:
    AudioTransferResult putNow() {
        return transfer->put(smallFile, "http://127.0.0.1:" + std::to_string(port) + "/channel", "audio/aac",
                             kMeKey);
    }

    // Picked once per test, so the put and the server started later use the same port.
    int port = LoopbackServer::unusedPort();
};

TEST_F(OfflineForegroundTest, APutStartedWhileNothingListensCompletesOnceTheServerStarts) {
    running = inBackground([&] { return putNow(); });
    // A waiting sleeper means that the first connection attempt has failed and the put is between
    // attempts. The server can then start without racing against that attempt.
    ASSERT_TRUE(clocks.sleeper->waitForWaiting(1));
    // A put that waits to reconnect stays in flight, with no bytes sent.
    EXPECT_EQ(transfer->inFlight(), (std::map<std::string, std::int64_t>{{kMeKey, 0}}));

    LoopbackServer server(port);
    server.sinkPuts("/channel", PutSink{});
    clocks.sleeper->open();

    EXPECT_EQ(running.get(), (AudioTransferResult{200, kSmallSize, std::nullopt}));
    EXPECT_EQ(server.sunkPuts().at(0).digest, smallDigest);
}

TEST_F(OfflineForegroundTest, ReconnectingWaitsDoubleFromOneSecondToAMinute) {
    running = inBackground([&] { return putNow(); });
    // Each pass lets one wait end, and the failed attempt after it asks for the next. Eight passes
    // lead to a ninth request, which stays held until the cancel ends it.
    for (std::size_t attempt = 1; attempt <= 8; ++attempt) {
        ASSERT_TRUE(clocks.sleeper->waitForRequest(attempt));
        clocks.sleeper->open();
    }
    ASSERT_TRUE(clocks.sleeper->waitForRequest(9));
    transfer->cancel(kMeKey);

    EXPECT_EQ(running.get().message, "cancelled");
    // The wait doubles from 1 to 32, and the next step of 64 is cut to 60, where it stays. The
    // manual clock does not move here, so the deadline for the whole transfer plays no part.
    EXPECT_EQ(clocks.sleeper->requests(), (std::vector<double>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
}

TEST_F(OfflineForegroundTest, ReconnectingEndsAtTheWholeTransferDeadline) {
    running = inBackground([&] { return putNow(); });
    ASSERT_TRUE(clocks.sleeper->waitForWaiting(1));
    // 21,600 seconds are six hours. The clock moves while the put is held in its wait, so the
    // deadline has passed by the time it wakes, and the result carries the text of the failed
    // connection.
    clocks.clock->advance(21'600);
    clocks.sleeper->open();

    EXPECT_EQ(running.get(), (AudioTransferResult{std::nullopt, 0, "Couldn't connect to server"}));
}

// A sleeper slow to notice a stop: it holds every wait, stopped or not, until the test lets them all
// go (and from then on returns at once). It stands for the time between a cancel and the delivery
// of its completion, which the test can then look into.
class LateWakingSleeper final : public Sleeper {
  public:
    // The duration is ignored. `waiting_` changes under the mutex and is announced, so
    // waitForWaiting can tell when a put has reached its wait.
    bool sleep(double, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        --waiting_;
        // The stop is looked at after the release, so a cancel that came during the wait is
        // reported then, as false.
        return !stop.stop_requested();
    }
    // The flag is not reset, so later calls find the condition already true and return without
    // blocking.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Compares with the number waiting at this moment, not with the total of calls so far. Gives
    // false once the patience runs out, so a missing put fails the test instead of hanging it.
    bool waitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, ruzovired::testing::kPatience, [&] { return waiting_ == count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool released_ = false;
};

// Two PUTs suspended while nothing listens, their reconnect waits held by the late-waking sleeper.
class HandOffDeliveryTest : public ::testing::Test {
  protected:
    // Runs before the members are destroyed. If an assertion ends the test early, the held puts
    // are let go here, because the transport's own end completes what still runs and a stop alone
    // does not wake this sleeper.
    ~HandOffDeliveryTest() override { sleeper->releaseAll(); }

    std::string handOffUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    TempDir folder;
    std::filesystem::path smallFile = folder / "small.aac";
    Sha256::Digest smallDigest = writePatternFile(smallFile, kSmallSize);
    LogCapture log;
    int port = LoopbackServer::unusedPort();
    std::shared_ptr<LateWakingSleeper> sleeper = std::make_shared<LateWakingSleeper>();
    std::future<AudioTransferResult> running;
    std::future<AudioTransferResult> other;
    // The clock stands at 1000 throughout, so no deadline interferes while the puts are held.
    std::unique_ptr<ForegroundAudioTransfer> transfer = std::make_unique<ForegroundAudioTransfer>(
        CurlPutRunner::Options{std::make_shared<ManualClock>(1000), sleeper});
};

TEST_F(HandOffDeliveryTest, TransfersStayInFlightAfterCancelAllUntilTheirCompletionsAreDelivered) {
    running = inBackground([&] { return transfer->put(smallFile, handOffUrl("/me"), "audio/aac", kMeKey); });
    // As in the other hand-off test, the first put must be waiting before the second starts, so
    // that the order of the records is settled.
    ASSERT_TRUE(sleeper->waitForWaiting(1));
    other =
        inBackground([&] { return transfer->put(smallFile, handOffUrl("/them"), "audio/aac", kThemKey); });
    ASSERT_TRUE(sleeper->waitForWaiting(2));

    // Returns while both puts are still held in the sleeper, so it cannot be waiting for their
    // completions.
    const auto records = transfer->cancelAll();

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].itemKey, kMeKey);
    EXPECT_EQ(records[1].itemKey, kThemKey);
    EXPECT_EQ(log.messagesIn("upload"),
              (std::vector<std::string>{"upload: cancelled 2 foreground transfer(s) for hand-off"}));
    // Cancelled, but their completions have not been delivered yet.
    EXPECT_TRUE(transfer->hasInFlightTransfers());
    // The two queries differ on purpose in this state: the progress list drops a transfer once it
    // is cancelled, while hasInFlightTransfers stays true until the completion has reached the
    // caller.
    EXPECT_TRUE(transfer->inFlight().empty());
    sleeper->releaseAll();
    // No connection was ever made, so zero bytes are reported. The final true is the hand-off
    // flag, which tells the caller that the upload continues elsewhere.
    EXPECT_EQ(running.get(), (AudioTransferResult{std::nullopt, 0, "cancelled", true}));
    EXPECT_EQ(other.get(), (AudioTransferResult{std::nullopt, 0, "cancelled", true}));
    EXPECT_FALSE(transfer->hasInFlightTransfers());
}

}  // namespace
}  // namespace ruzovired
