/*
 * Checks the log lines written for timed intervals and single events, with the logging category
 * switched off and on. An interval writes its begin line when it is built and its end line at
 * `end` or at destruction, whichever comes first. Filter rules apply to the whole process, so each
 * test sets its own before it builds an interval.
 */
#include <gtest/gtest.h>

#include <QtCore/QLoggingCategory>

#include "common/LogCapture.h"
#include "diagnostics/PerfSignposts.h"

namespace ruzovired {
namespace {

using testing::LogCapture;

TEST(PerfSignposts, NothingIsWrittenWhileTheCategoryIsOff) {
    LogCapture log;
    QLoggingCategory::setFilterRules("ai.brenvale.ruzovired.perf.debug=false");
    {
        PerfSignposts::Interval interval(PerfSignposts::kHaloShow);
        // With the category off an interval has the identifier 0 and writes neither of its lines.
        EXPECT_EQ(interval.id(), 0U);
    }
    PerfSignposts::event(PerfSignposts::kHaloPanelPrewarmed);
    EXPECT_TRUE(log.messagesIn("perf").empty());
}

TEST(PerfSignposts, TwoIntervalsInARowAreCompleteWithDifferentIdentifiers) {
    LogCapture log;
    QLoggingCategory::setFilterRules("ai.brenvale.ruzovired.perf.debug=true");
    std::uint64_t firstId = 0;
    std::uint64_t secondId = 0;
    {
        // This interval ends through its destructor. The second one calls `end` itself, after
        // which its destructor must add nothing.
        PerfSignposts::Interval first(PerfSignposts::kHaloShow);
        firstId = first.id();
    }
    {
        PerfSignposts::Interval second(PerfSignposts::kHaloShow);
        secondId = second.id();
        second.end();
    }
    PerfSignposts::event(PerfSignposts::kHaloPanelPrewarmed);
    QLoggingCategory::setFilterRules("");
    EXPECT_NE(firstId, secondId);
    const auto lines = log.messagesIn("perf");
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0], "begin \"halo show\" id " + std::to_string(firstId));
    EXPECT_EQ(lines[1], "end \"halo show\" id " + std::to_string(firstId));
    EXPECT_EQ(lines[2], "begin \"halo show\" id " + std::to_string(secondId));
    EXPECT_EQ(lines[3], "end \"halo show\" id " + std::to_string(secondId)) << "ended once, not again";
    EXPECT_EQ(lines[4].rfind("event \"halo panel prewarmed\"", 0), 0U);
}

}  // namespace
}  // namespace ruzovired
