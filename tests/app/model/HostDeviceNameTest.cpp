/*
 * Checks, from a table of cases, how a computer's name is chosen from its pretty name and its host
 * name.
 */
#include <gtest/gtest.h>

#include "model/HostDeviceName.h"

namespace ruzovired::testing {
namespace {

TEST(HostDeviceName, ThePrettyNameComesFirstAndABlankOneDoesNotCount) {
    struct Case {
        const char* name;
        std::optional<std::string> pretty;
        std::optional<std::string> host;
        std::optional<std::string> chosen;
    };
    // A pretty name of just a space and a tab gives way to the host name; an empty host name
    // yields nullopt, not an empty string.
    const std::vector<Case> cases = {
        {"pretty name set", "Ada's laptop", "ada-x1", "Ada's laptop"},
        {"pretty name blank", " \t", "ada-x1", "ada-x1"},
        {"no pretty name", std::nullopt, "ada-x1", "ada-x1"},
        {"neither", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostDeviceName::choose(c.pretty, c.host), c.chosen);
    }
}

}  // namespace
}  // namespace ruzovired::testing
