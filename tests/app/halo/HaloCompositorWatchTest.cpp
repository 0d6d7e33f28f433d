/*
 * Runs the watch against a scripted compositor: one lambda feeds it answers, the other records
 * what it reports. The first test steps it by hand, so start() and two check() calls use up three
 * answers. The second leaves it to look again by itself while the test waits.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "common/EventLoopWait.h"
#include "halo/window/HaloCompositorWatch.h"

namespace ruzovired {
namespace {

// A compositor that starts and stops between the watch's looks, answered from a script.
struct CompositorScript {
    std::deque<bool> answers;
    std::vector<bool> reported;

    // Keeps the last answer in place and repeats it, so a watch that looks more often than the
    // script is long still gets an answer. The script must start with at least one.
    bool next() {
        const bool answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        return answer;
    }
};

TEST(HaloCompositorWatch, ReportsTheFirstAnswerAndThenOnlyChanges) {
    struct Case {
        const char* name;
        std::deque<bool> answers;
        std::vector<bool> reported;
    };
    for (const Case& c : {
             Case{"no compositor throughout", {false, false, false}, {false}},
             Case{"a compositor throughout", {true, true, true}, {true}},
             Case{"a compositor that starts", {false, false, true}, {false, true}},
             Case{"a compositor that stops and starts again", {true, false, true}, {true, false, true}},
         }) {
        SCOPED_TRACE(c.name);
        CompositorScript script{c.answers, {}};
        HaloCompositorWatch watch([&] { return script.next(); },
                                  [&](bool present) { script.reported.push_back(present); });
        EXPECT_EQ(watch.start(), c.answers.front());
        watch.check();
        watch.check();
        EXPECT_EQ(script.reported, c.reported);
        EXPECT_EQ(watch.present(), c.answers.back());
    }
}

TEST(HaloCompositorWatch, LooksAgainOnItsOwnUntilStopped) {
    CompositorScript script{{false, true}, {}};
    HaloCompositorWatch watch([&] { return script.next(); },
                              [&](bool present) { script.reported.push_back(present); });
    watch.start();
    EXPECT_TRUE(watch.isRunning());
    // No check() is called here, so the second report can come only from the watch's own repeated
    // look.
    ASSERT_TRUE(testing::waitUntil([&] { return script.reported.size() == 2; })) << "the compositor came";
    EXPECT_EQ(script.reported, (std::vector<bool>{false, true}));
    watch.stop();
    EXPECT_FALSE(watch.isRunning());
}

}  // namespace
}  // namespace ruzovired
