/*
 * Pins the floating card scenes of the snapshot catalogue: their order, widths, model lines,
 * control titles and rendering. Most tests start from haloCardSceneSurfaces, which joins six scene
 * groups into one list, and look single scenes up in it by name. That joined order is then
 * compared with a written table and with the order in the whole Snapshot catalogue. Two tests
 * check the fixtures behind the scenes instead, by undoing the intended difference and comparing
 * whole values. The last two render the scenes, once as the run stands and once with the dark
 * appearance held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "halo/scenes/HaloCardScenes.h"
#include "halo/scenes/HaloFollowUpScenes.h"
#include "health/HealthReason.h"
#include "library/fixture/LibraryFixture.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

// The order of the groups is part of the expectation, since the tests compare the result position
// by position. A new group has to be inserted where the catalogue shows it.
std::vector<Snapshot::Surface> haloCardSceneSurfaces() {
    std::vector<Snapshot::Surface> all;
    // The elements of the braced list are const, so group is a copy of each one, and the surfaces
    // are moved out of that copy.
    for (auto group : {HaloCardScenes::nudgeSurfaces(), HaloCardScenes::meetingSurfaces(),
                       HaloFollowUpScenes::classifySurfaces(), HaloFollowUpScenes::stuckSurfaces(),
                       HaloCardScenes::permissionSurfaces(), HaloFollowUpScenes::checklistSurfaces()}) {
        std::move(group.begin(), group.end(), std::back_inserter(all));
    }
    return all;
}

// The result refers into the given vector, which must therefore outlive it; a temporary list would
// leave it dangling. An unknown name throws, so the test fails with that name in its message.
const Snapshot::Surface& haloCardScene(const std::vector<Snapshot::Surface>& all, const std::string& name) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.name == name; });
    if (found == all.end()) {
        throw std::runtime_error("no scene " + name);
    }
    return *found;
}

TEST(HaloCardScenes, TheCardScenesComeInCatalogueOrderWithTheirWidths) {
    struct Case {
        const char* name;
        double width;
    };
    const std::vector<Case> catalogue{
        {"halo-nudge", 520},
        {"halo-consent", 520},
        {"halo-consent-unknown-platform", 520},
        {"halo-countdown", 520},
        {"halo-call-offer", 600},
        {"halo-call-offer-browser", 600},
        {"halo-call-consent", 520},
        {"halo-pill", 520},
        {"halo-pill-degraded", 520},
        {"halo-pill-out-of-step", 520},
        {"halo-pill-hover", 520},
        {"halo-pill-silent", 520},
        {"halo-pill-adhoc", 520},
        {"halo-pill-adhoc-hover", 520},
        {"halo-pill-adhoc-silent", 520},
        {"halo-stop", 520},
        {"halo-stop-discard", 520},
        {"halo-stop-discard-calendar", 520},
        {"halo-sent", 520},
        {"halo-sent-saved", 520},
        {"halo-updated-lines", 520},
        {"halo-updated-plain", 520},
        {"halo-classify", 520},
        {"halo-classify-deal", 520},
        {"halo-classify-discard-confirm", 520},
        {"halo-stuck", 520},
        {"halo-stuck-refused", 520},
        {"halo-perm", 520},
        {"halo-perm-call-audio", 520},
        {"halo-nudge-chip", 600},
        {"halo-checklist", 600},
        {"halo-checklist-error", 600},
    };
    const auto scenes = haloCardSceneSurfaces();
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(scenes.size(), catalogue.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(scenes[i].name, catalogue[i].name) << "position " << i;
        EXPECT_EQ(scenes[i].pngWidth, catalogue[i].width) << catalogue[i].name;
    }
}

TEST(HaloCardScenes, TheWholeCatalogueKeepsTheCardScenesInOrderUnderUniqueNames) {
    const auto catalogue = Snapshot::surfaces();
    std::vector<std::string> names;
    std::transform(catalogue.begin(), catalogue.end(), std::back_inserter(names),
                   [](const auto& surface) { return surface.name; });
    // A set drops duplicates, so it is smaller than the list as soon as one name occurs twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name repeats";
    std::vector<std::string> expected;
    for (const auto& scene : haloCardSceneSurfaces()) {
        expected.push_back(scene.name);
    }
    const std::set<std::string> cardNames(expected.begin(), expected.end());
    std::vector<std::string> cards;
    // Keeps the catalogue's own order while dropping every name that is not a card scene. Other
    // scenes may therefore stand between the cards, but a card that is missing, repeated or moved
    // makes the lists differ.
    std::copy_if(names.begin(), names.end(), std::back_inserter(cards),
                 [&cardNames](const std::string& name) { return cardNames.count(name) == 1; });
    EXPECT_EQ(cards, expected);
    const auto nudge = std::find(names.begin(), names.end(), "halo-nudge");
    const auto label = std::find(names.begin(), names.end(), "premeeting-menubar-label");
    EXPECT_LT(nudge, label) << "the card scenes come before the tray's label";
}

// The line counts include the surface kind line, so a count of 1, as for halo-nudge, means that
// the scene describes nothing further. The first loop covers every card scene, the table just
// those whose counts and controls are pinned.
TEST(HaloCardScenes, EveryCardSceneSaysItIsTheFloatingPanelAndListsItsControls) {
    struct Case {
        const char* name;
        std::size_t lineCount;
        std::vector<std::string> controls;
    };
    const std::vector<Case> cases{
        {"halo-nudge", 1, {"Record", "Don't record"}},
        {"halo-call-offer", 1, {"Record now", "Not now"}},
        {"halo-call-offer-browser", 1, {"Record", "Not now"}},
        {"halo-countdown", 1, {}},
        {"halo-pill", 1, {"Stop"}},
        {"halo-pill-out-of-step", 5, {"Stop", "Pause"}},
        {"halo-pill-hover", 2, {"Stop", "Pause"}},
        {"halo-pill-adhoc-hover", 3, {"Stop", "Pause"}},
        {"halo-pill-silent", 2, {"Stop"}},
        {"halo-stop", 5, {}},
        {"halo-stop-discard-calendar", 6, {}},
        {"halo-nudge-chip", 3, {"Record", "Don't record"}},
    };
    const auto scenes = haloCardSceneSurfaces();
    for (const auto& scene : scenes) {
        ASSERT_FALSE(scene.modelLines.empty()) << scene.name;
        EXPECT_EQ(scene.modelLines.front(), "surface kind: floating panel (HaloPanel), not the tray menu")
            << scene.name;
    }
    for (const auto& c : cases) {
        const auto& scene = haloCardScene(scenes, c.name);
        EXPECT_EQ(scene.modelLines.size(), c.lineCount) << c.name;
        EXPECT_EQ(scene.controlTitles, c.controls) << c.name;
    }
    for (const auto* name : {"halo-classify", "halo-classify-deal", "halo-classify-discard-confirm"}) {
        const auto& lines = haloCardScene(scenes, name).modelLines;
        // More than three lines means that at least one follows the fixed ones. The texts of those
        // further lines are not compared.
        ASSERT_GT(lines.size(), 3U) << name << ": the card's structural lines follow the three fixed ones";
    }
    // The expected sentence comes from pillSentence, so rewording it there does not break this
    // check; what is pinned is that the scene shows the sentence for this reason as its last line.
    EXPECT_EQ(haloCardScene(scenes, "halo-pill-out-of-step").modelLines.back(),
              "line: " + std::string(pillSentence(HealthReason::callAudioOutOfStep)));
}

TEST(HaloCardScenes, TheFollowUpFixturesKeepTheirFixedSpanAndOpenCount) {
    for (const auto& [name, card] : HaloFollowUpScenes::classifyFixtures()) {
        ASSERT_TRUE(card->recordedAt().has_value()) << name;
        ASSERT_TRUE(card->stoppedAt().has_value()) << name;
        // Both times are checked for a value first because they are dereferenced here. Only their
        // distance is pinned, so the fixture may move to another day as long as it spans 44
        // minutes.
        EXPECT_EQ(*card->stoppedAt() - *card->recordedAt(), std::chrono::minutes(44)) << name;
        EXPECT_FALSE(card->itemId().has_value()) << name;
    }
    const auto checklist = HaloFollowUpScenes::checklistFixture();
    EXPECT_EQ(checklist.openCount(), 6);
    EXPECT_EQ(checklist.nudge.openCount, 6);
    EXPECT_EQ(checklist.nudge.whispers.size(), 4U);
    auto error = HaloFollowUpScenes::checklistErrorFixture();
    EXPECT_TRUE(error.showsError);
    // With the flag cleared, comparing the whole values shows that no other compared field
    // differs.
    error.showsError = false;
    EXPECT_EQ(error, checklist) << "the error checklist differs only in its error flag";
}

TEST(HaloCardScenes, TheStuckRowsShareTheirIdAndDifferOnlyInTheRefusal) {
    // The text's bytes sit at the end of the id with zeros before them: a, b and c are 61, 62 and
    // 63 in hexadecimal.
    EXPECT_EQ(LibraryFixture::stableId("abc").string(), "00000000-0000-0000-0000-000000616263");
    const auto failed = LibraryFixture::uploadFailedRow();
    auto refused = LibraryFixture::uploadRemintRefusedRow();
    EXPECT_EQ(failed.id, LibraryFixture::stableId(failed.title));
    EXPECT_EQ(failed.reason,
              std::optional<std::string>("the meeting's consent record is no longer on this computer"));
    EXPECT_TRUE(refused.isRemintRefused);
    // The flag and the reason are the two permitted differences. Once both are levelled, equality
    // covers the remaining compared fields, the id included.
    refused.isRemintRefused = false;
    refused.reason = failed.reason;
    EXPECT_EQ(refused, failed);
}

TEST(HaloCardScenes, EachSceneRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(haloCardSceneSurfaces());
}

TEST(HaloCardScenes, InTheDarkAppearanceEachSceneStillRendersWithTextThatFitsAndStandsOut) {
    // Held until the test ends, and created before the scenes so that they are both built and
    // drawn while it exists.
    const DarkAppearanceForScenes dark;
    const auto scenes = haloCardSceneSurfaces();
    ASSERT_FALSE(scenes.empty());
    const auto first = Snapshot::pngData(scenes.front());
    ASSERT_TRUE(first.has_value());
    // The corner pixel lies on the background, so its colour shows that the dark base was really
    // painted before the general rendering checks run.
    EXPECT_EQ(QImage::fromData(*first, "png").pixelColor(0, 0), QColor(5, 12, 12))
        << "drawn on the dark base";
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(scenes);
}

}  // namespace
}  // namespace ruzovired
