#include <gtest/gtest.h>

#include "common/ExplicitFilter.h"
#include "support/ClockStyle.h"

// The main of every core test program. Times read in the 24-hour style whatever the machine's
// locale; a test of the 12-hour style pins it for itself.
int main(int argc, char** argv) {
    ruzovired::ClockStyle::pin(ruzovired::HourCycle::twentyFour);
    ruzovired::testing::dropShardingForAnExplicitFilter(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
