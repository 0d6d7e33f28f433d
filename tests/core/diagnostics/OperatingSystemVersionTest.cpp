/*
 * Checks how the text describing the running Linux system is built. One function takes the
 * PRETTY_NAME value out of os-release text, and another joins that name with the kernel release.
 * The first is run over a table of inputs, one test per row. The second is tried with each part
 * present or absent, then without arguments against what uname reports on the machine running the
 * test.
 */
#include "diagnostics/OperatingSystemVersion.h"

#include <sys/utsname.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace ruzovired {
namespace {

struct OsReleaseCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct.
void PrintTo(const OsReleaseCase& value, std::ostream* out) {
    *out << value.name;
}

class OsReleasePrettyNameTest : public ::testing::TestWithParam<OsReleaseCase> {};

TEST_P(OsReleasePrettyNameTest, readsTheUnquotedValue) {
    EXPECT_EQ(osReleasePrettyName(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OsReleasePrettyNameTest,
    ::testing::Values(
        OsReleaseCase{
            "doubleQuoted",
            "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
            "Debian GNU/Linux 12 (bookworm)"},
        OsReleaseCase{"singleQuoted", "PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        OsReleaseCase{"unquoted", "PRETTY_NAME=Alpine\n", "Alpine"},
        OsReleaseCase{"escapes", "PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"", "A \"quoted\" $name"},
        OsReleaseCase{"crlfAndTrailingBlanks", "PRETTY_NAME=\"Fedora Linux 40\"  \r\nID=fedora\r\n",
                      "Fedora Linux 40"},
        OsReleaseCase{"lastAssignmentWins", "PRETTY_NAME=\"Old\"\nPRETTY_NAME=\"New\"\n", "New"},
        OsReleaseCase{"otherKeyWithTheSameEnding", "X_PRETTY_NAME=\"No\"\n", std::nullopt},
        OsReleaseCase{"commentedOut", "# PRETTY_NAME=\"No\"\n", std::nullopt},
        OsReleaseCase{"empty", "PRETTY_NAME=\"\"\n", std::nullopt},
        OsReleaseCase{"missing", "NAME=Debian\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OperatingSystemVersionStringTest, joinsTheNameAndTheKernelReleaseOrSaysUnknown) {
    EXPECT_EQ(operatingSystemVersionString("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64");
    EXPECT_EQ(operatingSystemVersionString(std::nullopt, "6.1.0-18-amd64"), "6.1.0-18-amd64");
    EXPECT_EQ(operatingSystemVersionString("Alpine", std::nullopt), "Alpine");
    EXPECT_EQ(operatingSystemVersionString(std::nullopt, std::nullopt), "unknown");
}

TEST(OperatingSystemVersionStringTest, endsWithThisMachinesKernelRelease) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The distribution name in front differs between machines, so just the ending can be checked.
    EXPECT_THAT(operatingSystemVersionString(), ::testing::EndsWith(names.release));
}

}  // namespace
}  // namespace ruzovired
