/*
 * Checks the premeeting card from two sides. The surfaces are compared in order with a table and
 * then rendered through the shared scene checks; the fixtures are asked directly for their face
 * name and control titles after some of their fields are changed, and are searched for the
 * personal details they carry. The table is matched by index, so a new still needs its row at the
 * same position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "halo/scenes/PremeetingCardScenes.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

TEST(PremeetingCardScenes, TheStillsComeInOrderWithTheirFaceControlsAndMeta) {
    struct Case {
        const char* name;
        const char* face;
        std::vector<std::string> controls;
        const char* hoverMark;
        // Model lines expected after the three fixed ones; empty when the still should have
        // nothing further.
        std::vector<std::string> meta;
    };
    const std::vector<Case> cases{
        {"t2", "pending", {"Join Zoom"}, "hidden", {}},
        {"t1-hover", "pending", {"Join Zoom"}, "shown", {}},
        {"incall", "pending", {"Record"}, "shown", {}},
        {"starting-now", "pending", {"Join Zoom"}, "hidden", {}},
        {"started-1m", "pending", {"Join Zoom"}, "hidden", {}},
        {"nolink", "pending", {"Record"}, "hidden", {}},
        {"brief", "brief open", {"Join Zoom"}, "shown", {}},
        {"first-meeting", "brief open", {"Join Zoom"}, "shown", {}},
        {"brief-loading", "brief loading", {"Join Zoom"}, "shown", {}},
        {"consent", "consent", {"Record", "Don't record"}, "hidden", {}},
        {"consent-joined", "consent", {"Record", "Don't record"}, "hidden", {}},
        {"countdown", "countdown", {}, "hidden", {}},
        {"consent-midmeeting", "consent", {"Record", "Don't record"}, "hidden", {}},
        {"offcal", "pending", {"Record now"}, "hidden", {"meta: Not on your calendar"}},
        {"offer-midmeeting", "pending", {"Record now"}, "hidden", {"meta: none, a calendar meeting is live"}},
        {"offcal-consent", "consent", {"Record", "Don't record"}, "hidden", {"meta: Not on your calendar"}},
    };
    const auto scenes = PremeetingCardScenes::surfaces();
    // The loop reads both lists by one index, so a different count ends the test first.
    ASSERT_EQ(scenes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& scene = scenes[i];
        EXPECT_EQ(scene.name, std::string("premeeting-card-") + c.name);
        EXPECT_EQ(scene.pngWidth, 436) << c.name;
        std::vector<std::string> lines{"surface kind: floating panel (HaloPanel), pinned top right",
                                       std::string("hover \u00d7: ") + c.hoverMark,
                                       std::string("face: ") + c.face};
        // The whole list is compared, not just its start: offcal expects four lines, the three
        // fixed ones and its meta, while t2 expects exactly three.
        lines.insert(lines.end(), c.meta.begin(), c.meta.end());
        EXPECT_EQ(scene.modelLines, lines) << c.name;
        EXPECT_EQ(scene.controlTitles, c.controls) << c.name;
    }
}

TEST(PremeetingCardScenes, LoadingWinsOverAnOpenBriefAndAnOffCalendarCallWithoutPlatformOffersRecord) {
    // A copy of the first fixture, so the changes below stay within this test.
    auto fixture = PremeetingCardScenes::fixtures().front();
    fixture.brief = true;
    fixture.loading = true;
    EXPECT_EQ(fixture.faceName(), "brief loading");
    // The brief and loading flags stay set from above. With the provider cleared, Record is
    // expected, where the table's offcal row has Record now.
    fixture.offCalendar = true;
    fixture.nudge.provider.reset();
    EXPECT_EQ(fixture.controlTitles(), std::vector<std::string>{"Record"});
}

TEST(PremeetingCardScenes, OnlyTheFirstMeetingStillCarriesAttendeesACompanyAndAnEmail) {
    for (const auto& fixture : PremeetingCardScenes::fixtures()) {
        const bool carries = fixture.nudge.attendees || fixture.nudge.companyName || fixture.nudge.userEmail;
        // Comparing two booleans fails both ways: when first-meeting carries none of the three,
        // and when another fixture carries even one.
        EXPECT_EQ(carries, fixture.name == "first-meeting") << fixture.name;
    }
}

TEST(PremeetingCardScenes, EachStillRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(PremeetingCardScenes::surfaces());
}

}  // namespace
}  // namespace ruzovired
