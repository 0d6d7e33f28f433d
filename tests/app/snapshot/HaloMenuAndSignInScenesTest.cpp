/*
 * Pins the menu, sign-in and onboarding scenes of the snapshot catalogue. menuAndSignInGroups
 * pairs the surfaces of each group with the names and width expected of them, and the tests on
 * naming, catalogue order and rendering all walk that one table. The remaining tests look at
 * content: the model lines that describe the menu's status, and the control titles listed by the
 * sign-in and onboarding scenes. The groups are built again on each call, which lets the dark test
 * create its scenes after the dark appearance is in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "halo/scenes/HaloSignInScenes.h"
#include "menubar/HaloMenuScenes.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

// One scene group as the code builds it, in surfaces, beside what is expected of it, in names and
// width. The group text serves as the label in failure messages.
struct SceneGroupCase {
    const char* group;
    std::vector<Snapshot::Surface> surfaces;
    std::vector<std::string> names;
    double width;
};

// The order of the groups matters as well as the names inside them, because the catalogue test
// strings them together into one expected run. The wide title scene is a group of its own since
// its width is 1174 and not the menu's 324.
std::vector<SceneGroupCase> menuAndSignInGroups() {
    return {
        {"menu",
         HaloMenuScenes::surfaces(),
         {"halo-menu-idle", "halo-menu-armed", "halo-menu-recording", "halo-menu-problem",
          "halo-menu-notifications-off", "halo-menu-recording-problem", "halo-menu-recording-out-of-step",
          "halo-menu-killswitch", "halo-menu-signedout", "halo-menu-expired", "halo-menu-queued",
          "halo-menu-failed"},
         324},
        {"wide menu", {HaloMenuScenes::wideSurface()}, {"halo-menu-wide-title"}, 1174},
        {"sign-in",
         HaloSignInScenes::signInSurfaces(),
         {"halo-signin-waiting", "halo-signin-nobrowser", "halo-signin-linkrefused",
          "halo-signin-registering", "halo-signin-pick", "halo-signin-paired", "halo-signin-timeout",
          "halo-signin-network", "halo-signin-startover"},
         520},
        {"onboarding",
         HaloSignInScenes::onboardingSurfaces(),
         {"halo-onboarding-welcome", "halo-onboarding-signin", "halo-onboarding-waiting",
          "halo-onboarding-paired", "halo-onboarding-permissions-none", "halo-onboarding-permissions-some",
          "halo-onboarding-permissions-all", "halo-onboarding-permissions-callaudio-denied",
          "halo-onboarding-done", "halo-onboarding-done-nomeeting"},
         520},
    };
}

// Returns a reference into the given vector, so callers keep that vector in a variable for as long
// as they use the result. An unknown name throws instead of returning a fallback scene.
const Snapshot::Surface& sceneNamed(const std::vector<Snapshot::Surface>& all, const std::string& name) {
    for (const auto& surface : all) {
        if (surface.name == name) {
            return surface;
        }
    }
    throw std::runtime_error("no scene " + name);
}

TEST(HaloMenuAndSignInScenes, EachGroupNamesItsScenesInCatalogueOrderAtItsWidth) {
    for (const auto& c : menuAndSignInGroups()) {
        std::vector<std::string> names;
        for (const auto& surface : c.surfaces) {
            names.push_back(surface.name);
            EXPECT_EQ(surface.pngWidth, c.width) << surface.name;
        }
        EXPECT_EQ(names, c.names) << c.group;
    }
}

TEST(HaloMenuAndSignInScenes, TheCatalogueRunsMenuThenSignInThenOnboardingThenTheMenuBarLabels) {
    std::vector<std::string> expected;
    for (const auto& c : menuAndSignInGroups()) {
        expected.insert(expected.end(), c.names.begin(), c.names.end());
    }
    // The four groups hold 12, 1, 9 and 10 names, so with this label the expected run is 33 names
    // long.
    expected.emplace_back("premeeting-menubar-label");
    std::vector<std::string> names;
    for (const auto& surface : Snapshot::surfaces()) {
        names.push_back(surface.name);
    }
    // The run is located by its first name, so scenes added to the catalogue before it do not
    // matter. Inside the run nothing may be inserted, since the names are compared as one unbroken
    // stretch.
    const auto first = std::find(names.begin(), names.end(), expected.front());
    ASSERT_NE(first, names.end());
    // Makes sure that the catalogue is long enough for the stretch copied next; without it the end
    // iterator could pass the end of names.
    ASSERT_GE(static_cast<std::size_t>(names.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

TEST(HaloMenuAndSignInScenes, TheMenuScenesDescribeTheComputedStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> expectedLines;
    };
    const auto menu = HaloMenuScenes::surfaces();
    const std::vector<Case> cases{
        {"halo-menu-signedout", {"header: none \u2014 signed out"}},
        {"halo-menu-killswitch", {"disabled rows: Record now"}},
        {"halo-menu-idle",
         {"surface kind: the header and status block of the glass NSMenu (HaloMenu), not the popover",
          "header: the signed-in identity: avatar, name, email"}},
    };
    for (const auto& c : cases) {
        const auto& lines = sceneNamed(menu, c.name).modelLines;
        for (const auto& line : c.expectedLines) {
            // These lines may stand anywhere in the scene's description, so a failure means that a
            // line is absent, not that it has moved.
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
                << c.name << " lacks " << line;
        }
    }
    for (const auto& surface : menu) {
        const auto& lines = surface.modelLines;
        // Guards the fixed indexes below, the highest of which is 5.
        ASSERT_GE(lines.size(), 6U) << surface.name;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the line begins with this label. The value after the label differs by scene
        // and is left open.
        EXPECT_EQ(lines[1].rfind("dot: ", 0), 0U) << surface.name;
        EXPECT_EQ(lines[3].rfind("state rows: ", 0), 0U) << surface.name;
        EXPECT_EQ(lines[4].rfind("usual rows: ", 0), 0U) << surface.name;
        EXPECT_EQ(lines[5].rfind("disabled rows: ", 0), 0U) << surface.name;
        EXPECT_TRUE(surface.controlTitles.empty()) << surface.name;
    }
}

TEST(HaloMenuAndSignInScenes, TheDisabledRowsLineListsItsTitlesInAscendingOrder) {
    HaloMenuStatus status;
    // The rows are given in a different order from the one expected below, so output that merely
    // followed this list would fail.
    status.disabledRows = {HaloMenuStatus::Row::signOut, HaloMenuStatus::Row::meetings,
                           HaloMenuStatus::Row::recordNow};
    EXPECT_EQ(HaloMenuScenes::modelLines(status)[5],
              "disabled rows: Meetings\u2026 \u00b7 Record now \u00b7 Sign out this computer");
}

TEST(HaloMenuAndSignInScenes,
     SignInAndOnboardingScenesListTheirControlsWithTheQuitShortcutOnlyWhileSigningIn) {
    struct Case {
        const char* name;
        std::vector<std::string> controls;
    };
    // Quit and its shortcut count as two separate entries, and the lists are compared in order.
    // The paired scenes and halo-onboarding-done list no controls. Of the onboarding scenes in
    // this table, just halo-onboarding-signin carries the Quit pair.
    const std::vector<Case> cases{
        {"halo-signin-waiting",
         {"Sign in again", "Cancel", "Copy sign-in link", "Paste orvik:// link", "Quit", "Ctrl+Q"}},
        {"halo-signin-nobrowser", {"Copy sign-in link", "Paste orvik:// link", "Cancel", "Quit", "Ctrl+Q"}},
        {"halo-signin-linkrefused",
         {"Sign in again", "Cancel", "Copy sign-in link", "Paste orvik:// link", "Quit", "Ctrl+Q"}},
        {"halo-signin-registering", {"Quit", "Ctrl+Q"}},
        {"halo-signin-pick", {"Orvik Field Sales", "Orvik Partner Desk", "Berg Logistics", "Quit", "Ctrl+Q"}},
        {"halo-signin-paired", {}},
        {"halo-signin-timeout", {"Sign in with browser", "Quit", "Ctrl+Q"}},
        {"halo-signin-startover", {"Sign in with browser", "Start over", "Quit", "Ctrl+Q"}},
        {"halo-onboarding-welcome", {"Get started", "Set up later"}},
        {"halo-onboarding-signin", {"Sign in with browser", "Set up later", "Quit", "Ctrl+Q"}},
        {"halo-onboarding-paired", {}},
        {"halo-onboarding-permissions-none",
         {"Allow\u2026", "Allow\u2026", "Allow\u2026", "Continue", "Set up later"}},
        {"halo-onboarding-permissions-callaudio-denied", {"Open Settings", "Continue", "Set up later"}},
        {"halo-onboarding-done", {}},
    };
    // Both groups are joined into one list so that a single lookup serves sign-in and onboarding
    // names alike. The list stays alive through the loop because sceneNamed returns references
    // into it.
    auto all = HaloSignInScenes::signInSurfaces();
    auto onboarding = HaloSignInScenes::onboardingSurfaces();
    all.insert(all.end(), onboarding.begin(), onboarding.end());
    for (const auto& c : cases) {
        EXPECT_EQ(sceneNamed(all, c.name).controlTitles, c.controls) << c.name;
    }
}

TEST(HaloMenuAndSignInScenes, EachSceneRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    for (const auto& c : menuAndSignInGroups()) {
        expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(c.surfaces);
    }
}

TEST(HaloMenuAndSignInScenes, InTheDarkAppearanceEachSceneStillRendersWithTextThatFitsAndStandsOut) {
    // Must come before the loop: menuAndSignInGroups builds the surfaces, and here that happens
    // with the dark appearance already in place.
    const DarkAppearanceForScenes dark;
    for (const auto& c : menuAndSignInGroups()) {
        expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(c.surfaces);
    }
}

}  // namespace
}  // namespace ruzovired
