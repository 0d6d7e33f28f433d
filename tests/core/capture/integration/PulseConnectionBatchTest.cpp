// Requests sent together to a real sound server: the loop thread starts them itself (a caller that
// started them would hold the loop's lock while the loop, woken by the first, waited for it), and
// the caller returns once every answer is in, or with the error of the one that could not start.

#include "capture/pulse/PulseConnection.h"

#include <gtest/gtest.h>
#include <pulse/context.h>
#include <pulse/introspect.h>

#include <array>
#include <atomic>
#include <cstring>

#include "capture/CaptureCoreError.h"
#include "common/PulseTestServer.h"

namespace ruzovired {
namespace {

struct ServerNameReply : PulseConnection::Reply {
    using Reply::Reply;
    bool named = false;
};

void serverInfoArrived(pa_context* /*context*/, const pa_server_info* info, void* userdata) {
    auto* reply = static_cast<ServerNameReply*>(userdata);
    reply->named = info != nullptr && info->server_name != nullptr && std::strlen(info->server_name) > 0;
    reply->complete();
}

class PulseConnectionBatchTest : public ::testing::Test {
  protected:
    // Starts a server-information request for `reply`, noting whether it started on the loop thread.
    PulseConnection::Request serverInfo(ServerNameReply& reply) {
        return {reply, [this, &reply](pa_context* context) {
                    if (!connection.isLoopThread()) {
                        ++startedElsewhere;
                    }
                    return pa_context_get_server_info(context, serverInfoArrived, &reply);
                }};
    }

    PulseConnection connection{"batch-test"};
    std::atomic<int> startedElsewhere{0};
};

TEST_F(PulseConnectionBatchTest, EveryOperationStartsOnTheLoopThreadAndEveryAnswerIsInOnReturn) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    std::array<ServerNameReply, 4> replies{ServerNameReply(connection), ServerNameReply(connection),
                                           ServerNameReply(connection), ServerNameReply(connection)};
    const std::array requests{serverInfo(replies[0]), serverInfo(replies[1]), serverInfo(replies[2]),
                              serverInfo(replies[3])};

    connection.awaitAll("pa_context_get_server_info", requests);

    EXPECT_EQ(startedElsewhere.load(), 0);
    for (const auto& reply : replies) {
        EXPECT_TRUE(reply.isComplete());
        EXPECT_TRUE(reply.named);
    }
}

TEST_F(PulseConnectionBatchTest, AnOperationThatCannotStartFailsTheBatchWithTheServersError) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    ServerNameReply answered(connection);
    ServerNameReply refused(connection);
    const std::array requests{
        serverInfo(answered),
        PulseConnection::Request{refused, [](pa_context*) -> pa_operation* { return nullptr; }}};

    try {
        connection.awaitAll("pa_context_get_server_info", requests);
        ADD_FAILURE() << "a batch with an operation that cannot start went through";
    } catch (const CaptureCoreError& error) {
        EXPECT_NE(std::string(error.what()).find("pa_context_get_server_info"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(refused.isComplete());

    // The connection still serves the next batch.
    ServerNameReply next(connection);
    const std::array again{serverInfo(next)};
    connection.awaitAll("pa_context_get_server_info", again);
    EXPECT_TRUE(next.named);
}

}  // namespace
}  // namespace ruzovired
