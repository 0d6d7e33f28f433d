/*
 * Arms zero-delay triggers on the Qt event loop and checks that arming an identifier again
 * replaces its action and that disarming cancels it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/EventLoopWait.h"
#include "notifications/QtNotificationTriggers.h"

namespace ruzovired {
namespace {

TEST(QtNotificationTriggers, OnlyTheLatestArmedActionOfAnIdentifierRunsAndADisarmedOneNever) {
    QtNotificationTriggers triggers;
    std::vector<std::string> fired;
    triggers.arm("replaced", 0, [&] { fired.push_back("replaced first"); });
    triggers.arm("replaced", 0, [&] { fired.push_back("replaced second"); });
    triggers.arm("withdrawn", 0, [&] { fired.push_back("withdrawn"); });
    triggers.disarm("withdrawn");
    triggers.disarm("never armed");
    triggers.arm("last", 0, [&] { fired.push_back("last"); });

    ASSERT_TRUE(testing::waitUntil([&] { return fired.size() >= 2; }));
    // Two entries end the wait, so the remaining events are drained to let a wrongly kept action
    // show itself. Sorting then makes the order between identifiers irrelevant.
    testing::drainPostedEvents();
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<std::string>{"last", "replaced second"}));
}

}  // namespace
}  // namespace ruzovired
