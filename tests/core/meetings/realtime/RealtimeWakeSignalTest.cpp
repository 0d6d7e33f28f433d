// The wake signal end to end: the real Beast socket over TLS to a loopback realtime server that
// speaks the channel protocol, with every wait held by a manual sleeper and released by hand.
#include "meetings/realtime/RealtimeWakeSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "meetings/realtime/BeastRealtimeSocket.h"
#include "meetings/realtime/doubles/HeldBeatRealtimeSocket.h"
#include "meetings/realtime/doubles/WriteCountingRealtimeSocket.h"
#include "servers/LoopbackWebSocketServer.h"
#include "support/doubles/HeldSleeper.h"

namespace ruzovired {
namespace {

using testing::LoopbackWebSocketServer;
using Connections = std::vector<LoopbackWebSocketServer::Connection>;

// Both secrets are distinctive strings, so the fixture's destructor can search the captured log
// for them without false hits.
constexpr const char* kRealtimeAccessToken = "access-token-7f3a";
constexpr const char* kRealtimeAnonKey = "anon-key-91bc";
// Handed to the signal as its heartbeat interval. No test waits for it: beats are run by hand
// through the held socket.
constexpr double kHeartbeat = 25;
// What the scripted jitter draws: the lower end of every range.
constexpr double kRedialWait = 1;
// With this event and payload event, classify gives meetingsBroadcast, the frame that can cause a
// ping.
constexpr const char* kMeetingsBroadcast =
    R"({"topic":"t","event":"broadcast","payload":{"event":"meetings"}})";
// The ref matches the join frame's "1"; with another ref it would be classified as other and would
// not test a repeated join answer.
constexpr const char* kJoinedReply =
    R"({"topic":"t","event":"phx_reply","ref":"1","payload":{"status":"ok"}})";

// The clock of the ping debounce: gives the scripted readings first, then t; keeps the last.
class DebounceClock final : public MonotonicClock {
  public:
    // Each call uses up one scripted reading, and the value handed out is kept in last_ so that a
    // callback can later tell which reading it belongs to. The method is const in the interface,
    // hence the mutable members.
    double now() const override {
        std::lock_guard lock(mutex_);
        last_ = t_;
        if (!script_.empty()) {
            last_ = script_.front();
            script_.pop_front();
        }
        return last_;
    }
    // Replaces readings that are still waiting; it doesn't append to them.
    void script(std::deque<double> readings) {
        std::lock_guard lock(mutex_);
        script_ = std::move(readings);
    }
    void setT(double t) {
        std::lock_guard lock(mutex_);
        t_ = t;
    }
    // Reads without consuming a scripted value, unlike now().
    double last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

  private:
    mutable std::mutex mutex_;
    double t_ = 0;
    mutable std::deque<double> script_;
    mutable double last_ = 0;
};

// The signal's callbacks write their records through note(), and the tests look at them through
// eventually() or read(), so the records share one mutex and one condition variable. A usual test
// sets up the server, starts the signal, waits for a state and then releases a held sleep or runs
// a beat. Nothing depends on real time passing, apart from the limit on how long a wait may last.
class RealtimeWakeSignalTest : public ::testing::Test {
  protected:
    // The authority file has to exist before the first dial, as it is what the socket checks the
    // server's certificate against.
    RealtimeWakeSignalTest() { trusted.writeAuthority(authorityFile); }

    ~RealtimeWakeSignalTest() override {
        // Once the loop has ended nothing more can be written; the join frame carries the token.
        signal.reset();
        EXPECT_EQ(logs.linesContaining(kRealtimeAccessToken), std::vector<std::string>{});
        EXPECT_EQ(logs.linesContaining(kRealtimeAnonKey), std::vector<std::string>{});
    }

    // Builds a signal but doesn't start it, so a test can still change the server's behaviour
    // first. A second call replaces the earlier signal and destroys it, while the counters and
    // records of the fixture carry on.
    RealtimeWakeSignal& makeSignal() {
        RealtimeWakeSignal::Configuration configuration{
            *RealtimeWakeSignal::socketURL(server.baseURL(), kRealtimeAnonKey), kHeartbeat};
        signal = std::make_unique<RealtimeWakeSignal>(
            configuration,
            [this](const Url& url, std::stop_token stop) -> std::shared_ptr<RealtimeSocket> {
                // Counted before the dial, so refused connects are included: six refusals and one
                // success make 7.
                ++connects;
                // The signal sees the counting layer, which wraps the held-beat layer, which wraps
                // the real socket. Records are made once the connect has returned, so a dial that
                // throws leaves no entry in heldBeats.
                auto beats = std::make_shared<HeldBeatRealtimeSocket>(
                    BeastRealtimeSocket::connect(url, stop, authorityFile));
                auto socket = std::make_shared<WriteCountingRealtimeSocket>(beats);
                note([&] {
                    newestSocket = socket;
                    heldBeats.push_back(beats);
                });
                return socket;
            },
            [this]() -> std::optional<RealtimeWakeSignal::Credentials> {
                // Asked again on later rounds of the loop; an empty answer makes the signal wait
                // for credentialsWait and not dial.
                if (!signedIn) {
                    return std::nullopt;
                }
                return RealtimeWakeSignal::Credentials{kRealtimeAccessToken, "abc"};
            },
            [this] { note([this] { ++subscribed; }); },
            [this] { note([this] { pingTimes.push_back(clock->last()); }); }, sleeper,
            [this](double lower, double upper) {
                // The drawn range is kept for the assertions, while the answer is the lower end.
                // Every redial wait is therefore 1 second however far the back-off has grown, and
                // a test can release it by that value.
                note([&] { draws.push_back({lower, upper}); });
                return lower;
            },
            clock);
        return *signal;
    }

    // The change is made under the mutex, so a waiter in eventually() can't miss it between
    // checking its condition and going to sleep. Notifying after the unlock spares the woken
    // thread a second wait for the lock.
    void note(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
    // Waits (until CTest's timeout at most) until the condition on the callbacks' records holds.
    bool eventually(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, ruzovired::testing::kPatience, condition);
    }
    // Returns a copy, so the caller can inspect it after the lock is gone while callbacks go on
    // writing.
    template <typename T>
    T read(const T& field) {
        std::lock_guard lock(mutex);
        return field;
    }

    // The connection is an index starting at 0, and the join is frame 0. Waiting for one join and
    // two heartbeats therefore means a count of 3.
    bool waitForFrames(std::size_t connection, std::size_t count) {
        return server.waitUntil([=](const Connections& all) {
            return all.size() > connection && all[connection].frames.size() >= count;
        });
    }
    bool waitForEnd(std::size_t connection) {
        return server.waitUntil(
            [=](const Connections& all) { return all.size() > connection && all[connection].ended; });
    }
    // Once this broadcast has pinged, the client has handled everything the server sent before it.
    void settle() {
        debounceTime += 10;
        clock->setT(debounceTime);
        server.sendText(kMeetingsBroadcast);
        ASSERT_TRUE(eventually([&] { return !pingTimes.empty() && pingTimes.back() == debounceTime; }));
    }
    // Starts and waits for the first connection's join to be answered.
    void startSubscribed() {
        makeSignal().start();
        ASSERT_TRUE(eventually([&] { return subscribed == 1; }));
    }
    // Runs one heartbeat of that connection once it has handed its beats to its socket.
    bool beat(std::size_t connection) {
        if (!eventually([&] { return heldBeats.size() > connection; })) {
            return false;
        }
        return read(heldBeats)[connection]->beat(ruzovired::testing::kPatience);
    }
    // Compares whole texts with the signal's own frame, so a join or any altered heartbeat isn't
    // counted.
    std::size_t heartbeatsOf(std::size_t connection) {
        const auto all = server.connections();
        return static_cast<std::size_t>(std::count_if(
            all.at(connection).frames.begin(), all.at(connection).frames.end(),
            [](const std::string& frame) { return RealtimeWakeSignal::heartbeatFrame() == frame; }));
    }

    // Declared first and so destroyed last, which keeps the capture in place while the other
    // members are torn down.
    testing::LogCapture logs;
    testing::TempDir dir;
    std::filesystem::path authorityFile = dir / "authority.pem";
    // Must stand before the server, whose constructor takes it; members are built in the order of
    // declaration.
    testing::LoopbackCertificate trusted = testing::LoopbackCertificate::make();
    LoopbackWebSocketServer server{trusted};
    std::shared_ptr<HeldSleeper> sleeper = std::make_shared<HeldSleeper>();
    std::shared_ptr<DebounceClock> clock = std::make_shared<DebounceClock>();
    // The settle() clock. It starts far above the scripted readings, so the two can't be mistaken
    // for each other.
    double debounceTime = 1000;
    // These two are atomic because the signal's callbacks use them outside the mutex while a test
    // reads or sets them.
    std::atomic<int> connects{0};
    std::atomic<bool> signedIn{true};

    std::mutex mutex;
    std::condition_variable changed;
    int subscribed = 0;
    std::vector<double> pingTimes;
    std::vector<RealtimeWakeSignal::Range> draws;
    std::shared_ptr<WriteCountingRealtimeSocket> newestSocket;
    std::vector<std::shared_ptr<HeldBeatRealtimeSocket>> heldBeats;

    // Declared last because its callbacks capture the fixture: even without the reset in the
    // destructor it would go before the members they use.
    std::unique_ptr<RealtimeWakeSignal> signal;
};

TEST_F(RealtimeWakeSignalTest, JoinsTheWorkspaceChannelWithTheAccessToken) {
    startSubscribed();
    ASSERT_TRUE(waitForFrames(0, 1));
    // Frame 0 has to be the join, since the server's frames are kept in the order of arrival.
    const auto join = nlohmann::json::parse(server.connections()[0].frames[0]);
    EXPECT_EQ(join, nlohmann::json::parse(RealtimeWakeSignal::joinFrame(kRealtimeAccessToken, "abc")));
    EXPECT_EQ(join["payload"]["access_token"], kRealtimeAccessToken);
}

TEST_F(RealtimeWakeSignalTest, CallsOnSubscribedOncePerConnection) {
    startSubscribed();
    // Two more answers to a join that is already answered. settle() makes sure that both have been
    // handled before the count is read, as otherwise 1 could just mean "not yet".
    server.sendText(kJoinedReply);
    server.sendText(kJoinedReply);
    settle();
    EXPECT_EQ(read(subscribed), 1);

    // A new connection brings a new join, so the callback runs a second time; the limit is per
    // connection and not per signal.
    server.closeNewest();
    ASSERT_TRUE(sleeper->release(kRedialWait));
    ASSERT_TRUE(eventually([&] { return subscribed == 2; }));
    EXPECT_EQ(server.connections().size(), 2U);
}

TEST_F(RealtimeWakeSignalTest, PingsForBroadcastsAtMostOncePerFiveSeconds) {
    startSubscribed();
    // Readings 0 and 5 ping: 3 is too close to 0, exactly 5 seconds is enough, and 6 is too close
    // to 5. The scripted readings are used up before the clock falls back to the time that
    // settle() sets.
    clock->script({0, 3, 5, 6});
    for (int broadcast = 0; broadcast < 4; ++broadcast) {
        server.sendText(kMeetingsBroadcast);
    }
    // settle() adds 10 to this, which gives the 110 at the end of the expected list.
    debounceTime = 100;
    settle();
    EXPECT_EQ(read(pingTimes), (std::vector<double>{0, 5, 110}));
}

TEST_F(RealtimeWakeSignalTest, ARefusedJoinEndsTheConnectionAndCountsOneFailure) {
    server.setJoinReply("error");
    makeSignal().start();
    ASSERT_TRUE(waitForEnd(0));
    // The server can see the end before the client has dealt with it. Once the loop is held in its
    // redial wait, the failure has been counted and the range drawn, so the checks below can't run
    // too early.
    ASSERT_TRUE(sleeper->waitForHeld(kRedialWait));
    EXPECT_EQ(signal->consecutiveFailures(), 1);
    EXPECT_EQ(read(draws), (std::vector<RealtimeWakeSignal::Range>{{1, 2}}));
    EXPECT_EQ(read(subscribed), 0);
}

TEST_F(RealtimeWakeSignalTest, BinaryFramesCountOnlyWhenTheyAreUtf8) {
    startSubscribed();
    // The first message is not UTF-8 and the second is UTF-8 but not JSON. Neither pings nor ends
    // the connection, and the broadcast that follows shows that the client is still reading.
    server.sendBinary("\xff\xfe\xfd");
    server.sendBinary("not json");
    debounceTime += 10;
    clock->setT(debounceTime);
    server.sendBinary(kMeetingsBroadcast);
    ASSERT_TRUE(eventually([&] { return pingTimes == std::vector<double>{debounceTime}; }));
    const auto connections = server.connections();
    ASSERT_EQ(connections.size(), 1U);
    EXPECT_FALSE(connections[0].ended);
}

TEST_F(RealtimeWakeSignalTest, AMessageAsLongAsTheLimitIsReadAndALongerOneEndsTheConnection) {
    startSubscribed();
    std::string padded = kMeetingsBroadcast;
    // Trailing spaces are legal JSON whitespace, so the padded text still parses as the same
    // broadcast while being exactly as long as the limit allows.
    padded.resize(BeastRealtimeSocket::longestMessageBytes, ' ');
    debounceTime += 10;
    clock->setT(debounceTime);
    server.sendText(padded);
    ASSERT_TRUE(eventually([&] { return pingTimes == std::vector<double>{debounceTime}; }));

    // Too long by size, so it ends the connection, where a merely malformed text would be ignored
    // as other.
    server.sendText(std::string(8'000'000, '['));
    ASSERT_TRUE(waitForEnd(0));
    ASSERT_TRUE(sleeper->waitForHeld(kRedialWait));
    EXPECT_EQ(signal->consecutiveFailures(), 1);
}

// A beat that finds two earlier beats unanswered closes the socket and sends nothing, so three
// calls of beat() leave two heartbeat frames. Joining alone doesn't reset the failure count: both
// connections were subscribed, yet the second range is {1, 4} and not {1, 2} again.
TEST_F(RealtimeWakeSignalTest, UnansweredHeartbeatsCloseTheConnectionAfterTwoBeatsAndTheBackOffGrows) {
    server.setHeartbeatReplies(false);
    startSubscribed();
    for (std::size_t connection = 0; connection < 2; ++connection) {
        for (std::size_t sent = 1; sent <= 2; ++sent) {
            ASSERT_TRUE(beat(connection));
            // One join plus the beats sent so far.
            ASSERT_TRUE(waitForFrames(connection, 1 + sent));
        }
        ASSERT_TRUE(beat(connection));
        ASSERT_TRUE(waitForEnd(connection));
        EXPECT_EQ(heartbeatsOf(connection), 2U) << "no third beat is sent";
        // 1001 is the WebSocket code for "going away", sent here by the client.
        EXPECT_EQ(server.connections()[connection].closeCode, 1001);
        ASSERT_TRUE(sleeper->release(kRedialWait));
    }
    EXPECT_EQ(read(draws), (std::vector<RealtimeWakeSignal::Range>{{1, 2}, {1, 4}}));
}

TEST_F(RealtimeWakeSignalTest, AHeartbeatReplyInBetweenKeepsTheConnectionAlive) {
    server.setHeartbeatReplies(true);
    startSubscribed();
    // Four beats are more than the two that may go unanswered, so the connection survives only if
    // the replies are taken into account. settle() lets the client handle each reply before the
    // next beat; without it a slow reply would look like a missing one.
    for (std::size_t sent = 1; sent <= 4; ++sent) {
        ASSERT_TRUE(beat(0));
        ASSERT_TRUE(waitForFrames(0, 1 + sent));
        settle();
    }
    EXPECT_EQ(heartbeatsOf(0), 4U);
    EXPECT_FALSE(server.connections()[0].ended);
    // The socket keeps the heartbeat's time and writes its beats on its own thread, one wake for
    // both; a thread of the signal's that slept and handed each beat over would wake once more.
    EXPECT_EQ(read(heldBeats)[0]->beatIntervals(), std::vector<double>{kHeartbeat});
    // Writes made through the signal are counted here, while beats go out beneath this layer and
    // don't show up.
    const auto socket = read(newestSocket);
    EXPECT_EQ(socket->waitedWrites(), 1) << "the join alone is the signal's write";
    EXPECT_EQ(socket->unwaitedWrites(), 0);
    EXPECT_EQ(sleeper->requests(), std::vector<double>{}) << "nothing of the signal's sleeps while connected";
}

// Six refusals draw {1, 2} up to {1, 60}, and the seventh dial succeeds. The count stays at 6
// after the join and falls to 0 when a heartbeat is answered, so a server that accepts and drops
// connections is still backed away from.
TEST_F(RealtimeWakeSignalTest, FailedConnectsBackOffUpToAMinuteAndAHeartbeatReplyResetsTheCount) {
    server.refuseConnections(6);
    server.setHeartbeatReplies(true);
    makeSignal().start();
    for (int failure = 0; failure < 6; ++failure) {
        ASSERT_TRUE(sleeper->release(kRedialWait));
    }
    ASSERT_TRUE(eventually([&] { return subscribed == 1; }));
    EXPECT_EQ(server.refusedConnections(), 6);
    EXPECT_EQ(connects, 7);
    EXPECT_EQ(server.connections().size(), 1U);
    EXPECT_EQ(signal->consecutiveFailures(), 6);
    ASSERT_TRUE(beat(0));
    ASSERT_TRUE(waitForFrames(0, 2));
    settle();
    EXPECT_EQ(signal->consecutiveFailures(), 0);

    // This is the first failure after the reset, so the last range drawn is {1, 2} again and not
    // another {1, 60}.
    server.closeNewest();
    ASSERT_TRUE(sleeper->waitForHeld(kRedialWait));
    EXPECT_EQ(read(draws), (std::vector<RealtimeWakeSignal::Range>{
                               {1, 2}, {1, 4}, {1, 8}, {1, 16}, {1, 32}, {1, 60}, {1, 2}}));
}

// The refused first join leaves the count at 1 and draws {1, 2}. The requested reconnect closes
// with 1001 and still waits before it redials, but it draws {1, 2} once more, because the count
// hasn't moved; a counted failure would have given {1, 4}.
TEST_F(RealtimeWakeSignalTest, ReconnectNowEndsTheConnectionAndRedialsWithoutCountingAFailure) {
    server.setJoinReply("error");
    makeSignal().start();
    ASSERT_TRUE(sleeper->release(kRedialWait));
    server.setJoinReply("ok");
    ASSERT_TRUE(server.waitUntil([](const Connections& all) { return all.size() == 2; }));
    ASSERT_TRUE(eventually([&] { return subscribed == 1; }));

    signal->reconnectNow();
    ASSERT_TRUE(waitForEnd(1));
    EXPECT_EQ(server.connections()[1].closeCode, 1001);
    ASSERT_TRUE(sleeper->release(kRedialWait));
    ASSERT_TRUE(eventually([&] { return subscribed == 2; }));
    EXPECT_EQ(signal->consecutiveFailures(), 1);
    EXPECT_EQ(read(draws), (std::vector<RealtimeWakeSignal::Range>{{1, 2}, {1, 2}}));
}

TEST_F(RealtimeWakeSignalTest, ReconnectNowWithoutASocketChangesNothing) {
    signedIn = false;
    makeSignal().start();
    ASSERT_TRUE(sleeper->waitForHeld(RealtimeWakeSignal::credentialsWait));
    // The loop is in its credentials wait and has no socket. The call must not cut that wait
    // short: the sleep is still there to be released on the next line, and no redial range is
    // drawn.
    signal->reconnectNow();
    ASSERT_TRUE(sleeper->release(RealtimeWakeSignal::credentialsWait));
    ASSERT_TRUE(sleeper->waitForHeld(RealtimeWakeSignal::credentialsWait));
    EXPECT_EQ(read(draws), std::vector<RealtimeWakeSignal::Range>{});
}

TEST_F(RealtimeWakeSignalTest, WithoutCredentialsItAsksAgainEveryThirtySecondsAndNeverConnects) {
    signedIn = false;
    makeSignal().start();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(sleeper->release(RealtimeWakeSignal::credentialsWait));
    }
    ASSERT_TRUE(sleeper->waitForHeld(RealtimeWakeSignal::credentialsWait));
    // Three waits were released and a fourth is held, which makes four requests. Missing
    // credentials don't count as a failure, so the wait stays the same length and doesn't grow.
    EXPECT_EQ(sleeper->requests(), (std::vector<double>(4, RealtimeWakeSignal::credentialsWait)));
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(signal->consecutiveFailures(), 0);
}

TEST_F(RealtimeWakeSignalTest, StartingTwiceRunsOneLoopAndStartingAfterStopRunsNone) {
    makeSignal();
    signal->start();
    signal->start();
    ASSERT_TRUE(eventually([&] { return subscribed == 1; }));
    // Gives a second loop the time to show itself: by the end of settle() the client has handled a
    // whole round trip.
    settle();
    EXPECT_EQ(connects, 1);

    // This replaces the first signal, but the connects counter is the fixture's, so the 1 expected
    // at the end is the dial from the first half.
    makeSignal();
    signal->stop();
    signal->start();
    // Destroying the signal ends whatever it was running, so the count read below is final.
    signal.reset();
    EXPECT_EQ(connects, 1);
}

TEST_F(RealtimeWakeSignalTest, StopClosesTheOpenSocket) {
    startSubscribed();
    // An open read must not keep the loop alive: stop() closes the socket itself, and the server
    // sees 1001. After the reset a second connection would mean that stopping had been taken for a
    // lost connection and redialled.
    signal->stop();
    ASSERT_TRUE(waitForEnd(0));
    EXPECT_EQ(server.connections()[0].closeCode, 1001);
    signal.reset();
    EXPECT_EQ(server.connections().size(), 1U);
}

TEST_F(RealtimeWakeSignalTest, AServerCertificateTheClientDoesNotTrustIsAFailedConnectAndNoJoin) {
    // Overwrites the file with the authority of a different certificate before the dial, while the
    // server goes on using its own. The TLS handshake fails, which comes before any WebSocket
    // frame, so the join and its token are never sent.
    testing::LoopbackCertificate::make().writeAuthority(authorityFile);
    makeSignal().start();
    ASSERT_TRUE(sleeper->waitForHeld(kRedialWait));
    EXPECT_EQ(signal->consecutiveFailures(), 1);
    EXPECT_EQ(server.allFrames(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ruzovired
