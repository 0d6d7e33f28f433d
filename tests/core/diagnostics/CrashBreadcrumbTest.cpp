/*
 * Checks how breadcrumb text is put together: the joining of version and build, the order of the
 * parts in an exception line and in a signal prefix, and the scrubbing of paths and whitespace.
 * The inputs are literals and one fixed instant, so whole lines can be compared exactly, without a
 * crash or a child process. Tables of cases cover the joining and the scrubbing, and single tests
 * cover the layout, the frame limit and the fixed reporting settings.
 */
#include "diagnostics/CrashBreadcrumb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics/CrashReporting.h"

namespace ruzovired {
namespace {

using namespace std::chrono;

// The milliseconds are not zero, so the expected stamp 2025-03-05T14:07:09.123Z shows that they
// are written.
const system_clock::time_point kInstant =
    sys_days(year(2025) / March / 5) + hours(14) + minutes(7) + seconds(9) + milliseconds(123);

// Repeats a part of several bytes, which the fill constructor of std::string cannot do because it
// repeats a single char.
std::string repeated(std::string_view part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += part;
    }
    return text;
}

struct BuildCase {
    const char* name;
    // nullopt means the part is not there at all. A part of nothing but whitespace is expected to
    // give the same result.
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;
    std::string expected;
};

void PrintTo(const BuildCase& value, std::ostream* out) {
    *out << value.name;
}

class BuildStringTest : public ::testing::TestWithParam<BuildCase> {};

// Kept parts are trimmed and joined with "+". A part that is too long is dropped whole, not cut
// short, and "unknown" is the result when no part is left.
TEST_P(BuildStringTest, joinsTheKeptParts) {
    const BuildCase& build = GetParam();
    EXPECT_EQ(CrashBreadcrumb::buildString(build.shortVersion, build.build), build.expected);
}

// The limit of 40 counts characters as a reader sees them, not bytes or code points: 40 times "e"
// plus U+0301 is 80 code points and 120 bytes in UTF-8, yet it is kept. Trimming also removes the
// no-break space U+00A0, not just ASCII whitespace.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildStringTest,
    ::testing::Values(BuildCase{"both", "0.4.2", "4002", "0.4.2+4002"},
                      BuildCase{"trimmed", "  0.4.2 \n", "\t4002\u00a0", "0.4.2+4002"},
                      BuildCase{"buildOf40Kept", "0.4.2", std::string(40, '7'),
                                "0.4.2+" + std::string(40, '7')},
                      BuildCase{"buildOf41Dropped", "0.4.2", std::string(41, '7'), "0.4.2"},
                      BuildCase{"fortyAccentedCharactersKept", repeated("e\u0301", 40), "1",
                                repeated("e\u0301", 40) + "+1"},
                      BuildCase{"fortyOneAccentedCharactersDropped", repeated("\u00e9", 41), "1", "1"},
                      BuildCase{"onlyShortVersion", "0.5.0-dev", std::nullopt, "0.5.0-dev"},
                      BuildCase{"onlyBuild", std::nullopt, "4002", "4002"},
                      BuildCase{"blankParts", " ", "\n\t", "unknown"},
                      BuildCase{"neither", std::nullopt, std::nullopt, "unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// Build and OS must stay single tokens, so their spaces become underscores. The slash in
// "GNU/Linux" survives because it does not start a token. Frames keep their inner space and are
// separated by " | ".
TEST(CrashBreadcrumbFormatTest, writesTheSixPartsInOrder) {
    EXPECT_EQ(CrashBreadcrumb::format(
                  "std::runtime_error", {"test_app main+0x1f", "libc.so.6 __libc_start_main+0x80"},
                  "0.4.2+4002", "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64", kInstant),
              "[ruzovired.crash] source=objc at=2025-03-05T14:07:09.123Z build=0.4.2+4002 "
              "os=Debian_GNU/Linux_12_(bookworm)_6.1.0-18-amd64 name=std::runtime_error "
              "frames=test_app main+0x1f | libc.so.6 __libc_start_main+0x80");
}

// The name ends where " frames=" begins, so it can hold spaces, though a run of them shrinks to
// one. In " 1.0  beta " the outer blanks go and the inner run becomes one underscore. Without
// symbols the line still ends with "frames=".
TEST(CrashBreadcrumbFormatTest, keepsSpacesInTheNameButNotInBuildOrOs) {
    const std::string line = CrashBreadcrumb::format("std::vector<int,  std::allocator<int> >", {},
                                                     " 1.0  beta ", "Linux\t6.1", kInstant);
    EXPECT_EQ(line,
              "[ruzovired.crash] source=objc at=2025-03-05T14:07:09.123Z build=1.0_beta os=Linux_6.1 "
              "name=std::vector<int, std::allocator<int> > frames=");
}

struct ScrubCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const ScrubCase& value, std::ostream* out) {
    *out << value.name;
}

class CrashBreadcrumbScrubTest : public ::testing::TestWithParam<ScrubCase> {};

// Every variable part is scrubbed the same way; the frame list shows it best, since an empty frame
// is left out.
TEST_P(CrashBreadcrumbScrubTest, dropsPathsAndCollapsesWhitespace) {
    const ScrubCase& scrub = GetParam();
    // The same text goes in once as a frame and once as the name. When nothing is left of it, the
    // first line ends in "frames=" and the second holds "name= frames=".
    const std::string line = CrashBreadcrumb::format("E", {scrub.text}, "b", "o", kInstant);
    EXPECT_EQ(line.substr(line.find("frames=")), "frames=" + scrub.expected);
    const std::string named = CrashBreadcrumb::format(scrub.text, {}, "b", "o", kInstant);
    EXPECT_EQ(named.substr(named.find("name=")), "name=" + scrub.expected + " frames=");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashBreadcrumbScrubTest,
    ::testing::Values(ScrubCase{"plain", "app foo()+0x10", "app foo()+0x10"},
                      ScrubCase{"absolutePath", "app /opt/orvik/app.cpp foo+0x1", "app foo+0x1"},
                      ScrubCase{"macHomePath", "app /Users/alice/x.swift main+0x1", "app main+0x1"},
                      ScrubCase{"homeInsideAToken", "app file:/home/bob/x.so bar+0x2", "app bar+0x2"},
                      ScrubCase{"usersInsideAToken", "app at:/Users/bob bar", "app bar"},
                      ScrubCase{"tildePath", "~/secret.txt app", "app"},
                      ScrubCase{"runsOfWhitespace", "  a \t\tb\u00a0c\u3000d\n", "a b c d"},
                      ScrubCase{"slashInsideKept", "GNU/Linux operator/", "GNU/Linux operator/"},
                      ScrubCase{"onlyAPath", "/usr/lib/x86_64-linux-gnu/libc.so.6", ""},
                      ScrubCase{"onlyWhitespace", " \t ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CrashBreadcrumbFormatTest, looksAtTheFirst32SymbolsOnlyAndLeavesOutEmptyFrames) {
    std::vector<std::string> symbols;
    // The first ten symbols scrub to nothing but still use up ten of the 32 places. The line
    // therefore runs from f10 to f31, 22 frames, and does not go on to f39 to make up for them.
    for (int i = 0; i < 40; ++i) {
        symbols.push_back(i < 10 ? "/only/a/path" : "f" + std::to_string(i));
    }

    const std::string line = CrashBreadcrumb::format("E", symbols, "b", "o", kInstant);

    std::string expected = "frames=f10";
    for (int i = 11; i < 32; ++i) {
        expected += " | f" + std::to_string(i);
    }
    EXPECT_EQ(line.substr(line.find("frames=")), expected);
}

// The text stops right after "sig=", so the signal number can follow it directly. It carries the
// launch time, which is known beforehand, where an exception line has "at=".
TEST(CrashBreadcrumbSignalPrefixTest, endsWithSigAndScrubsBuildAndOs) {
    EXPECT_EQ(CrashBreadcrumb::signalPrefix("0.4.2+4002 /home/alice/build",
                                            "Fedora Linux 40 (Workstation Edition) 6.8.5", kInstant),
              "[ruzovired.crash] source=signal launched=2025-03-05T14:07:09.123Z build=0.4.2+4002 "
              "os=Fedora_Linux_40_(Workstation_Edition)_6.8.5 sig=");
}

// The summary is compared word for word, so a change to the wording or to either switch has to be
// made here as well.
TEST(CrashReportingTest, collectsNoMemoryAndUsesNoThirdParty) {
    EXPECT_FALSE(CrashReporting::processMemoryReportingEnabled);
    EXPECT_FALSE(CrashReporting::thirdPartyCrashSDKEnabled);
    EXPECT_EQ(
        CrashReporting::configurationSummary,
        "Crash reports do not include process memory. Audio buffers are never uploaded via crash telemetry.");
}

}  // namespace
}  // namespace ruzovired
