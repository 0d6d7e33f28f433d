// The Beast socket against a loopback realtime server: what its I/O thread reads ahead of the
// receiver reaches the receiver whole and in order, sends that nobody waits for go out in turn, and
// the keep-alive's beats run on the socket's own thread.
#include "meetings/realtime/BeastRealtimeSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "meetings/realtime/RealtimeWakeSignal.h"
#include "servers/LoopbackWebSocketServer.h"

namespace ruzovired {
namespace {

using testing::LoopbackWebSocketServer;
using Connections = std::vector<LoopbackWebSocketServer::Connection>;

// More than the socket reads ahead, so that its reading stops and starts again.
constexpr int kTextsAtOnce = 40;

class BeastRealtimeSocketTest : public ::testing::Test {
  protected:
    BeastRealtimeSocketTest() { trusted.writeAuthority(authorityFile); }

    std::shared_ptr<RealtimeSocket> connect() {
        const auto url = RealtimeWakeSignal::socketURL(server.baseURL(), "anon-key");
        auto socket = BeastRealtimeSocket::connect(*url, {}, authorityFile);
        EXPECT_TRUE(server.waitUntil([](const Connections& all) { return all.size() == 1; }));
        return socket;
    }

    testing::TempDir dir;
    std::filesystem::path authorityFile = dir / "authority.pem";
    testing::LoopbackCertificate trusted = testing::LoopbackCertificate::make();
    LoopbackWebSocketServer server{trusted};
};

TEST_F(BeastRealtimeSocketTest, TextsThatArriveBeforeAnyReceiveComeOutWholeAndInOrder) {
    const auto socket = connect();
    std::vector<std::string> sent;
    for (int text = 0; text < kTextsAtOnce; ++text) {
        sent.push_back("text " + std::to_string(text));
        server.sendText(sent.back());
        if (text == 3) {
            // Binary frames that are not UTF-8 are skipped by the reading, not counted as texts.
            server.sendBinary(std::string("\xff\xfe", 2));
        }
    }
    std::vector<std::string> received;
    for (int text = 0; text < kTextsAtOnce; ++text) {
        received.push_back(socket->receive());
    }
    EXPECT_EQ(received, sent);

    server.closeNewest();
    EXPECT_THROW(socket->receive(), RealtimeSocketError);
}

TEST_F(BeastRealtimeSocketTest, SendsNobodyWaitsForGoOutInTheOrderTheyWereHandedOver) {
    const auto socket = connect();
    std::vector<std::string> handed;
    for (int text = 0; text < kTextsAtOnce; ++text) {
        handed.push_back("frame " + std::to_string(text));
        if (text % 5 == 0) {
            socket->send(handed.back());
        } else {
            socket->sendWithoutWaiting(handed.back());
        }
    }
    ASSERT_TRUE(server.waitUntil([](const Connections& all) {
        return all.at(0).frames.size() == static_cast<std::size_t>(kTextsAtOnce);
    }));
    EXPECT_EQ(server.connections().at(0).frames, handed);

    socket->close();
    EXPECT_THROW(socket->sendWithoutWaiting("after the close"), RealtimeSocketError);
}

TEST_F(BeastRealtimeSocketTest, BeatsGoOutFromTheSocketsOwnThreadUntilOneSaysNothingWhichClosesIt) {
    const auto socket = connect();
    const std::vector<std::string> texts{"beat 1", "beat 2", "beat 3"};
    std::mutex mutex;
    std::set<std::thread::id> beatThreads;
    std::size_t beats = 0;
    // A millisecond apart: the count of beats, not their timing, ends the connection.
    socket->beatEvery(std::chrono::milliseconds(1), [&]() -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        beatThreads.insert(std::this_thread::get_id());
        return beats < texts.size() ? std::optional(texts[beats++]) : std::nullopt;
    });
    ASSERT_TRUE(server.waitUntil([](const Connections& all) { return all.at(0).ended; }));
    EXPECT_EQ(server.connections().at(0).frames, texts);
    EXPECT_EQ(server.connections().at(0).closeCode, 1001);
    EXPECT_THROW(socket->receive(), RealtimeSocketError);
    std::lock_guard lock(mutex);
    EXPECT_EQ(beats, texts.size());
    ASSERT_EQ(beatThreads.size(), 1U);
    EXPECT_NE(*beatThreads.begin(), std::this_thread::get_id());
}

}  // namespace
}  // namespace ruzovired
