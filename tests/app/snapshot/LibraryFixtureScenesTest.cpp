/*
 * Pins the recording library's scenes, one for each state of the list, against a table of what
 * they should report. The first test walks LibraryFixture::surfaces and the table side by side,
 * comparing name, width, the complete model lines and the control titles, so the table's order is
 * the scene order. The second hands the same surfaces to the shared rendering check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "library/fixture/LibraryFixture.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

TEST(LibraryFixtureScenes, EachListStateDescribesItsRowsAndControls) {
    // The expected figures are kept as text because they are appended to the labels of the model
    // lines. totalBytes is used for two lines, the stated total and the sum over the rows, so the
    // two must agree.
    struct Case {
        const char* name;
        const char* totalBytes;
        const char* overThreshold;
        const char* playing;
        const char* capturing;
        const char* cutoff;
        std::vector<std::string> controls;
    };
    // The warning scene has the same total as the browsing one, 100400000, and yet is over the
    // threshold, so the flag cannot be worked out from the total alone. Control order counts too:
    // library-warning lists the two usual controls the other way round, and the confirming and
    // cut-off scenes list their own buttons ahead of them.
    const std::vector<Case> cases{
        {"library-browsing",
         "100400000",
         "false",
         "none",
         "0",
         "none",
         {"Select\u2026", "Delete older than\u2026"}},
        {"library-warning",
         "100400000",
         "true",
         "none",
         "0",
         "none",
         {"Delete older than\u2026", "Select\u2026"}},
        {"library-selecting",
         "100400000",
         "false",
         "none",
         "0",
         "none",
         {"Cancel", "Delete 3 recordings\u2026", "Select\u2026", "Delete older than\u2026"}},
        {"library-confirming",
         "100400000",
         "false",
         "none",
         "0",
         "none",
         {"Cancel", "Delete permanently", "Select\u2026", "Delete older than\u2026"}},
        {"library-cutoff",
         "100400000",
         "false",
         "none",
         "0",
         "90 days",
         {"30 days", "90 days", "6 months", "1 year", "Cancel", "Delete 0 recordings", "Select\u2026",
          "Delete older than\u2026"}},
        {"library-empty", "0", "false", "none", "0", "none", {}},
        {"library-capturing",
         "109500000",
         "false",
         "none",
         "1",
         "none",
         {"Select\u2026", "Delete older than\u2026"}},
        {"library-playing",
         "100400000",
         "false",
         "Lindqvist Food \u2014 pricing review",
         "0",
         "none",
         {"Select\u2026", "Delete older than\u2026"}},
        {"library-uploadFailed",
         "123000000",
         "false",
         "none",
         "0",
         "none",
         {"Retry upload", "Export audio\u2026", "Select\u2026", "Delete older than\u2026"}},
        {"library-uploadRetrying",
         "123000000",
         "false",
         "none",
         "0",
         "none",
         {"Retrying\u2026", "Export audio\u2026", "Select\u2026", "Delete older than\u2026"}},
        {"library-uploadRemintRefused",
         "123000000",
         "false",
         "none",
         "0",
         "none",
         {"Export audio\u2026", "Delete\u2026", "Select\u2026", "Delete older than\u2026"}},
    };
    const auto scenes = LibraryFixture::surfaces();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(scenes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(scenes[i].name, c.name);
        EXPECT_EQ(scenes[i].pngWidth, 600) << c.name;
        // The whole vector is compared, so an added, missing or reordered line fails as well as a
        // wrong value. The extra parentheses keep the macro from splitting its argument at the
        // commas inside the braces.
        EXPECT_EQ(
            scenes[i].modelLines,
            (std::vector<std::string>{
                std::string("total bytes: ") + c.totalBytes, std::string("row bytes sum: ") + c.totalBytes,
                std::string("over threshold: ") + c.overThreshold, std::string("playing row: ") + c.playing,
                std::string("rows still capturing: ") + c.capturing,
                std::string("selected cut-off: ") + c.cutoff}))
            << c.name;
        EXPECT_EQ(scenes[i].controlTitles, c.controls) << c.name;
    }
}

TEST(LibraryFixtureScenes, EachListStateRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(LibraryFixture::surfaces());
}

}  // namespace
}  // namespace ruzovired
