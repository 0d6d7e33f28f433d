/*
 * Checks the menu bar's scenes for the moments before a meeting and after an automatic stop. One
 * helper joins the two lists, and both tests read that joined list: the first compares it row by
 * row with a table of names, widths, model lines and control titles, the second renders it through
 * the shared scene checks. Adding, removing or reordering a scene therefore means changing the
 * table to match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "menubar/MenuBarMomentScenes.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

std::vector<Snapshot::Surface> momentScenes() {
    auto all = MenuBarMomentScenes::premeetingSurfaces();
    auto stop = MenuBarMomentScenes::autoStopSurfaces();
    // The table below is matched by index, so the premeeting scenes must stay ahead of the auto
    // stop ones.
    all.insert(all.end(), stop.begin(), stop.end());
    return all;
}

TEST(MenuBarMomentScenes, TheMomentsComeInOrderWithTheirWidthsLinesAndControls) {
    struct Case {
        const char* name;
        double width;
        // Only the start of a scene's model lines is compared with these, so a scene may carry
        // further lines after them.
        std::vector<std::string> leadingLines;
        std::vector<std::string> controls;
    };
    const std::vector<Case> cases{
        {"premeeting-menubar-label",
         320,
         {"surface kind: the status item's hosted label (StatusItemController)", "ticks every second: true"},
         {}},
        {"premeeting-menu-dismissed",
         324,
         {"surface kind: the glass NSMenu's top blocks while the card's meeting is due"},
         {}},
        {"autostop-note-call",
         520,
         {"surface kind: floating panel (HaloPanel), in the user's Halo position (not pinned)",
          "contract frame: 1", "seconds left: 10; the bar drains over 10 s", "Undo hovered: false"},
         {}},
        {"autostop-note-inperson",
         520,
         {"surface kind: floating panel (HaloPanel), in the user's Halo position (not pinned)",
          "contract frame: 2", "seconds left: 10; the bar drains over 10 s", "Undo hovered: false"},
         {}},
        {"autostop-note-hover",
         520,
         {"surface kind: floating panel (HaloPanel), in the user's Halo position (not pinned)",
          "contract frame: 3", "seconds left: 3; the bar drains over 10 s", "Undo hovered: true"},
         {}},
        {"autostop-menubar-label",
         320,
         {"surface kind: the status item's hosted label (StatusItemController)", "ticks every second: true"},
         {}},
        {"autostop-menu", 324, {"surface kind: the glass NSMenu's top blocks during the note's window"}, {}},
        {"autostop-resumed",
         520,
         {"surface kind: floating panel (HaloPanel), not the tray menu",
          "after Undo: the same recording resumed; no consent re-ask, no part tag"},
         {"Stop"}},
    };
    const auto scenes = momentScenes();
    // A different count ends the test here, since the loop indexes the scenes by the table's size.
    ASSERT_EQ(scenes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(scenes[i].name, c.name);
        EXPECT_EQ(scenes[i].pngWidth, c.width) << c.name;
        // Guards the range built next: with fewer lines than the row lists, its end would lie past
        // the vector's own.
        ASSERT_GE(scenes[i].modelLines.size(), c.leadingLines.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(
                      scenes[i].modelLines.begin(),
                      scenes[i].modelLines.begin() + static_cast<std::ptrdiff_t>(c.leadingLines.size())),
                  c.leadingLines)
            << c.name;
        EXPECT_EQ(scenes[i].controlTitles, c.controls) << c.name;
    }
    for (const auto* menu : {"premeeting-menu-dismissed", "autostop-menu"}) {
        const auto found =
            std::find_if(scenes.begin(), scenes.end(), [&](const auto& s) { return s.name == menu; });
        // The table covers the first line of these two menus; the count also makes index 1 valid
        // below.
        ASSERT_EQ(found->modelLines.size(), 2U) << menu;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(found->modelLines[1].rfind("state rows: ", 0), 0U) << menu;
    }
}

TEST(MenuBarMomentScenes, EachSceneRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(momentScenes());
}

}  // namespace
}  // namespace ruzovired
