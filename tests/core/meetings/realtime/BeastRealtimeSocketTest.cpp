// The Beast socket against a loopback realtime server: what its I/O thread reads ahead of the
// receiver reaches the receiver whole and in order, and sends that nobody waits for go out in turn.
#include "meetings/realtime/BeastRealtimeSocket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

}  // namespace
}  // namespace ruzovired
