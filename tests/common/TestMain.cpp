#include <gtest/gtest.h>

#include "common/ExplicitFilter.h"

// The main of every core test program.
int main(int argc, char** argv) {
    ruzovired::testing::dropShardingForAnExplicitFilter(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
