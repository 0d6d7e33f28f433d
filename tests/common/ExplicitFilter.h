#pragma once

#include <cstdlib>
#include <string_view>

namespace ruzovired::testing {

// CTest runs each test program in shards through GoogleTest's GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX. A process started with an explicit --gtest_filter (a test re-running its own
// program as a child, or a developer running one test) must run exactly the tests it names, not
// the part of them that falls into its parent's shard: it drops the shard variables.
inline void dropShardingForAnExplicitFilter(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]).starts_with("--gtest_filter=")) {
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
            return;
        }
    }
}

}  // namespace ruzovired::testing
