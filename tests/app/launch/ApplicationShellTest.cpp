#include "launch/ApplicationShell.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "LaunchTestSupport.h"
#include "common/TempDir.h"
#include "launch/InstanceForwarder.h"
#include "launch/doubles/RecordingOpenURLHandler.h"

namespace ruzovired {
namespace {

TEST(ApplicationShell, urlsWaitForTheHandlerThenArriveInOrderWithThoseOfLaterLaunches) {
    testing::launchTestApplication();
    testing::TempDir runtime;
    auto election = InstanceElection::elect(runtime.path());
    const auto socket = *election.socketPath();
    ApplicationShell shell(std::move(election), {"orvik://auth-callback?code=first"});
    shell.start();

    auto handed = std::async(std::launch::async, [socket] {
        return InstanceForwarder::forward(socket, {"orvik://auth-callback?code=later"});
    });
    ASSERT_TRUE(testing::turnLoopUntil(
        [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handed.get());

    RecordingOpenURLHandler handler;
    shell.setHooks(ShellHooks{&handler, {}, {}, {}, {}});
    ASSERT_TRUE(testing::turnLoopUntil([&] { return handler.urls().size() == 2; }));
    EXPECT_EQ(handler.urls(), (std::vector<std::string>{"orvik://auth-callback?code=first",
                                                        "orvik://auth-callback?code=later"}));
}

}  // namespace
}  // namespace ruzovired
