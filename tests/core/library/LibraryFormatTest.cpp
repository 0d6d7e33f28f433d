#include <gtest/gtest.h>

#include "library/LibraryFormat.h"

namespace ruzovired {
namespace {

TEST(LibraryFormat, DurationsReadInWholeMinutesAndHours) {
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {-5, "0 min"},  {0, "0 min"},   {59, "0 min"},         {2700, "45 min"},     {3599, "59 min"},
        {3600, "1 hr"}, {7200, "2 hr"}, {5400, "1 hr 30 min"}, {5459, "1 hr 30 min"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(LibraryFormat::duration(seconds), text) << seconds;
    }
}

}  // namespace
}  // namespace ruzovired
