#include "updates/CurlUpdateFetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "servers/LoopbackServer.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackAnswer;
using testing::LoopbackServer;

// A server that keeps the line moving with a trickle never trips the idle limit; the deadline of
// the whole fetch ends it all the same, as a server that could not be reached.
TEST(CurlUpdateFetch, ADrippingServerFailsTheFetchOnceItsDeadlinePasses) {
    // Two bytes every tenth of a second: forty seconds for the whole feed.
    constexpr auto kDripFor = 40s;
    LoopbackServer server;
    server.script("GET", "/appcast.xml",
                  LoopbackAnswer::json(200, std::string(800, ' ')).drippedEvery(100ms));
    std::string received;
    const auto started = std::chrono::steady_clock::now();
    try {
        curlUpdateFetch(
            server.baseURL() + "/appcast.xml", 1024 * 1024,
            [&](std::string_view chunk) {
                received.append(chunk);
                return true;
            },
            {}, 1500ms);
        ADD_FAILURE() << "the dripped feed was waited for to its end";
    } catch (const UpdateFetchError& error) {
        const auto* unreachable = std::get_if<UpdateFetchError::Unreachable>(&error.which());
        ASSERT_NE(unreachable, nullptr);
        EXPECT_EQ(unreachable->detail, "Timeout was reached");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, kDripFor / 2);
    EXPECT_LT(received.size(), 800U);
}

TEST(CurlUpdateFetch, TheDeadlineGrowsWithTheLimitAtTheSlowestRateTolerated) {
    struct Case {
        std::uint64_t limit;
        std::chrono::milliseconds deadline;
    };
    const Case cases[] = {
        {0, 120s},
        {1024, 120s},                       // a signature
        {1024 * 1024, 120s + 64s},          // the feed
        {100 * 1024 * 1024, 120s + 6400s},  // a large archive: close to two hours
    };
    for (const auto& c : cases) {
        EXPECT_EQ(updateFetchDeadline(c.limit), c.deadline) << c.limit;
    }
}

}  // namespace
}  // namespace ruzovired
