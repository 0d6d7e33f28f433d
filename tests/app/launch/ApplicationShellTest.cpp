/*
 * Runs an ApplicationShell on a real election and socket while a forwarder on another thread plays
 * a later launch and the test thread turns the event loop that answers it. What the shell does is
 * seen through a recording URL handler and a count of bringForward calls. The two tests differ in
 * when the hooks are set: one sets them after start and after a hand-over, to show that URLs are
 * kept until then, the other sets them before start.
 */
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
    // Copied out before the election is moved into the shell, because the forwarding thread still
    // needs the path afterwards.
    const auto socket = *election.socketPath();
    ApplicationShell shell(std::move(election), {"orvik://auth-callback?code=first"});
    shell.start();

    // forward waits for an answer that comes from this thread's event loop, so calling it here
    // directly would block the very loop it depends on.
    auto handed = std::async(std::launch::async, [socket] {
        return InstanceForwarder::forward(socket, {"orvik://auth-callback?code=later"});
    });
    ASSERT_TRUE(testing::turnLoopUntil(
        [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handed.get());

    RecordingOpenURLHandler handler;
    shell.setHooks(ShellHooks{.openURLs = &handler});
    ASSERT_TRUE(testing::turnLoopUntil([&] { return handler.urls().size() == 2; }));
    EXPECT_EQ(handler.urls(), (std::vector<std::string>{"orvik://auth-callback?code=first",
                                                        "orvik://auth-callback?code=later"}));
}

struct ShellHandOverCase {
    const char* name;
    std::vector<std::string> urls;
    int broughtForward;
    std::size_t opened;
};

class ApplicationShellLaterLaunch : public ::testing::TestWithParam<ShellHandOverCase> {};

TEST_P(ApplicationShellLaterLaunch, onlyALaterLaunchWithNothingToOpenBringsTheInstanceForward) {
    testing::launchTestApplication();
    testing::TempDir runtime;
    auto election = InstanceElection::elect(runtime.path());
    const auto socket = *election.socketPath();
    ApplicationShell shell(std::move(election), {});
    RecordingOpenURLHandler handler;
    int broughtForward = 0;
    ShellHooks hooks;
    hooks.openURLs = &handler;
    hooks.bringForward = [&] { ++broughtForward; };
    shell.setHooks(std::move(hooks));
    shell.start();

    auto handed = std::async(std::launch::async, [socket, urls = GetParam().urls] {
        return InstanceForwarder::forward(socket, urls);
    });
    ASSERT_TRUE(testing::turnLoopUntil(
        [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handed.get());
    // Waits for whichever effect comes first, so a wrong one is reported by the checks below
    // instead of as a timeout. The sum reaches 1 in both cases: 1 + 0 with nothing to open, 0 + 1
    // with a callback.
    ASSERT_TRUE(
        testing::turnLoopUntil([&] { return broughtForward + static_cast<int>(handler.urls().size()) > 0; }));

    EXPECT_EQ(broughtForward, GetParam().broughtForward);
    EXPECT_EQ(handler.urls().size(), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(HandOvers, ApplicationShellLaterLaunch,
                         ::testing::Values(ShellHandOverCase{"nothingToOpen", {}, 1, 0},
                                           ShellHandOverCase{
                                               "aCallback", {"orvik://auth-callback?code=later"}, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
