/*
 * Pins the meetings list fixture: which scenes exist and in which schemes, what each one
 * describes, the rows behind them, and how they look when drawn. Each scene has a raw value that
 * names it, a snapshot that holds its rows and model lines that describe it; surfaces() offers
 * them as light and dark images. The tests check these layers separately and then against each
 * other. Two tests go down to the pixels and widgets: one switches the appearance shared by the
 * whole process and puts it back, the other inspects the open calendar list while its scene is
 * being rendered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneRenderingChecks.h"
#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"
#include "library/MeetingsList.h"
#include "library/fixture/MeetingsListFixture.h"
#include "library/fixture/MeetingsListFixtureLogos.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsCalendarFilterList.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

using MeetingsScene = MeetingsListFixture::Scene;

const char* const meetingsHostLine =
    "host: Orvik Settings \u203a Meetings (LibraryWindow style .meetingsList)";
// The counts add up to the nine rows of the full list: 2 + 2 + 2 + 3.
const char* const meetingsNineDays =
    "days: Today (2) \u00b7 Yesterday (2) \u00b7 Monday 6 Oct (2) \u00b7 Friday 3 Oct (3)";
// One mark for each row, in list order, so adding or moving a row means changing this line
// together with the day counts.
const char* const meetingsNineMarks =
    "marks: logo \u00b7 logo \u00b7 orvik \u00b7 logo \u00b7 call \u00b7 logo \u00b7 logo \u00b7 logo \u00b7 "
    "logo";
const char* const meetingsPolledFeed =
    "feed: polled this launch true \u00b7 offline false \u00b7 phase normal";

// Builds the description shared by the scenes that show all nine rows: six fixed lines, followed
// by whatever the scene adds. A scene with a different feed has to pass the marks as well, because
// default arguments can be left out only from the end.
std::vector<std::string> meetingsNineRowLines(std::vector<std::string> sceneLines,
                                              const char* marks = meetingsNineMarks,
                                              const char* feed = meetingsPolledFeed) {
    std::vector<std::string> lines{meetingsHostLine,
                                   meetingsNineDays,
                                   marks,
                                   "rows that open in Orvik: 8 of 9",
                                   "rows still capturing: 1",
                                   feed};
    lines.insert(lines.end(), sceneLines.begin(), sceneLines.end());
    return lines;
}

// Eleven scenes in two schemes would give 22 surfaces; quietToday has no dark one, which leaves
// 21. The light surface comes directly before the dark one of the same scene.
TEST(MeetingsListFixtureScenes, TheScenesComeLightThenDarkWithQuietTodayLightOnlyAtTheirWidth) {
    const std::vector<std::string> expected{
        "meetings-list-list-light",
        "meetings-list-list-dark",
        "meetings-list-quietToday-light",
        "meetings-list-hover-light",
        "meetings-list-hover-dark",
        "meetings-list-pressed-light",
        "meetings-list-pressed-dark",
        "meetings-list-stuckHover-light",
        "meetings-list-stuckHover-dark",
        "meetings-list-people-light",
        "meetings-list-people-dark",
        "meetings-list-offline-light",
        "meetings-list-offline-dark",
        "meetings-list-sync-light",
        "meetings-list-sync-dark",
        "meetings-list-calendars-light",
        "meetings-list-calendars-dark",
        "meetings-list-calendarFilter-light",
        "meetings-list-calendarFilter-dark",
        "meetings-list-hiddenOnlyFilter-light",
        "meetings-list-hiddenOnlyFilter-dark",
    };
    std::vector<std::string> names;
    for (const auto& surface : MeetingsListFixture::surfaces()) {
        names.push_back(surface.name);
        EXPECT_EQ(surface.pngWidth, 550) << surface.name;
        EXPECT_TRUE(surface.controlTitles.empty()) << surface.name;
    }
    EXPECT_EQ(names, expected);
}

TEST(MeetingsListFixtureScenes, TheCatalogueRunsTheLibraryThenTheMeetingsListThenTheNudge) {
    std::vector<std::string> names;
    for (const auto& surface : Snapshot::surfaces()) {
        names.push_back(surface.name);
    }
    // The highest index read below is 32, so the catalogue needs at least 33 names.
    ASSERT_GE(names.size(), 33U);
    // The positions are absolute: eleven library scenes fill 0 to 10, the 21 meetings scenes 11 to
    // 31, and the nudge follows at 32. A scene added to either group, or ahead of them, shifts
    // these numbers.
    EXPECT_EQ(names[10], "library-uploadRemintRefused");
    EXPECT_EQ(names[11], "meetings-list-list-light");
    EXPECT_EQ(names[31], "meetings-list-hiddenOnlyFilter-dark");
    EXPECT_EQ(names[32], "halo-nudge");
}

// The descriptions are checked twice, first as computed from the scene and then as stored on the
// surfaces. The second pass also shows that the light and dark surfaces of one scene carry the
// same lines.
TEST(MeetingsListFixtureScenes, EachSceneDescribesItsDaysMarksFeedAndHighlight) {
    struct Case {
        MeetingsScene scene;
        std::vector<std::string> lines;
    };
    // In quietToday the two rows of Today are gone. Its marks are the nine without the first two,
    // seven rows remain, and the count that opens in Orvik falls from 8 to 6. The capturing count
    // falls from 1 to 0, so the capturing row was one of the two.
    const std::vector<Case> cases{
        {MeetingsScene::list, meetingsNineRowLines({})},
        {MeetingsScene::quietToday,
         // The list keeps a Today section, saying "No meetings", whenever there is a row.
         {meetingsHostLine,
          "days: Today (0) \u00b7 Yesterday (2) \u00b7 Monday 6 Oct (2) \u00b7 Friday 3 Oct (3)",
          "marks: orvik \u00b7 logo \u00b7 call \u00b7 logo \u00b7 logo \u00b7 logo \u00b7 logo",
          "rows that open in Orvik: 6 of 7", "rows still capturing: 0", meetingsPolledFeed}},
        {MeetingsScene::hover,
         meetingsNineRowLines({"highlight: hover on the Riverbend Health row, \u22ef shown"})},
        {MeetingsScene::pressed, meetingsNineRowLines({"highlight: pressed on Pricing with Mia Novak"})},
        {MeetingsScene::stuckHover,
         meetingsNineRowLines(
             {"highlight: hover on the stuck Atlas Freight row, \u22ef shown over its faces"})},
        {MeetingsScene::people,
         meetingsNineRowLines(
             {"highlight: the Riverbend face stack hovered, its list open: 12 others + you"})},
        {MeetingsScene::offline,
         meetingsNineRowLines(
             {}, meetingsNineMarks,
             "feed: polled this launch false \u00b7 offline true \u00b7 phase offline as of 9:12 AM")},
        {MeetingsScene::sync,
         meetingsNineRowLines(
             {},
             "marks: call \u00b7 call \u00b7 call \u00b7 call \u00b7 call \u00b7 call \u00b7 call "
             "\u00b7 call \u00b7 call",
             "feed: polled this launch false \u00b7 offline false \u00b7 phase first sync")},
        {MeetingsScene::calendars,
         meetingsNineRowLines(
             {"highlight: hover on the Riverbend row, \u22ef shown",
              "\u22ef menu: Open in Orvik | Hide from Orvik | Play recording | Export audio\u2026 | "
              "\u2014 | 21.6 MB on this computer | Delete recording\u2026"})},
        {MeetingsScene::calendarFilter,
         meetingsNineRowLines(
             {"calendar filter open, chosen: Customer calls \u00b7 offers: sam.rivera@example.com (2) "
              "\u00b7 Customer calls (5) \u00b7 Sales team (1) only me"})},
        {MeetingsScene::hiddenOnlyFilter,
         meetingsNineRowLines({"calendar filter open, no source calendars \u00b7 entries: Hidden meetings"})},
    };
    // A scene added to the fixture without a case here fails at this line, before the lookup by
    // name below.
    ASSERT_EQ(cases.size(), MeetingsListFixture::allScenes().size());
    for (const auto& c : cases) {
        const auto name = MeetingsListFixture::rawValue(c.scene);
        EXPECT_EQ(MeetingsListFixture::modelLines(c.scene), c.lines) << name;
    }
    for (const auto& surface : MeetingsListFixture::surfaces()) {
        // Finds the case whose raw value stands between the common prefix and the scheme. The
        // closing dash makes the raw value match in full, so a scene whose name merely begins with
        // another's is not taken for it.
        const auto scene = std::find_if(cases.begin(), cases.end(), [&](const Case& c) {
            return surface.name.rfind(
                       "meetings-list-" + std::string(MeetingsListFixture::rawValue(c.scene)) + "-", 0) == 0;
        });
        ASSERT_NE(scene, cases.end()) << surface.name;
        EXPECT_EQ(surface.modelLines, scene->lines) << surface.name;
    }
}

TEST(MeetingsListFixtureScenes, OnlyTheCalendarScenesPutRowsOnCalendarsAndTheUnplannedRowStaysOff) {
    struct Case {
        MeetingsScene scene;
        std::vector<std::string> calendarIds;
    };
    // T1, T2, E1 to E7 as the list holds them; "-" for a row on no calendar.
    const std::vector<std::string> onCalendars{"customers", "primary",   "customers", "team",     "customers",
                                               "-",         "customers", "primary",   "customers"};
    // The customers calendar has five rows, primary two and team one, which are the 5, 2 and 1
    // offered in the calendarFilter scene's description; the ninth row is on no calendar. In the
    // list and hiddenOnlyFilter scenes no row has a calendar, which fits the latter's line about
    // having no source calendars.
    const std::vector<Case> cases{
        {MeetingsScene::list, std::vector<std::string>(9, "-")},
        {MeetingsScene::calendars, onCalendars},
        {MeetingsScene::calendarFilter, onCalendars},
        {MeetingsScene::hiddenOnlyFilter, std::vector<std::string>(9, "-")},
    };
    for (const auto& c : cases) {
        const auto rows = MeetingsListFixture::snapshot(c.scene).rows;
        std::vector<std::string> ids;
        for (const auto& row : rows) {
            ids.push_back(row.calendarId.value_or("-"));
            // A meeting id and a calendar id come as a pair: a row has both or neither.
            EXPECT_EQ(row.meetingExternalId.has_value(), row.calendarId.has_value()) << row.title;
            // The flag must be set for the rows on team and clear for the others. A row without a
            // calendar compares unequal to team, so the flag is expected to be clear there too.
            EXPECT_EQ(row.calendarOnlyMe, row.calendarId == std::optional<std::string>("team")) << row.title;
        }
        EXPECT_EQ(ids, c.calendarIds) << MeetingsListFixture::rawValue(c.scene);
    }
}

// Compares the rows of the first sync with those of the full list, index by index. Identity, size,
// times, status and reason must be equal, while the title falls back to a general word and the
// facts about company, deal and attendees are empty.
TEST(MeetingsListFixtureScenes, TheFirstSyncKeepsEachRecordingsOwnFactsAndDropsTheMeetings) {
    const auto full = MeetingsListFixture::snapshot(MeetingsScene::list).rows;
    const auto bare = MeetingsListFixture::snapshot(MeetingsScene::sync).rows;
    // The loop reads both lists with the same index, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(bare.size(), full.size());
    for (std::size_t i = 0; i < bare.size(); ++i) {
        EXPECT_EQ(bare[i].id, full[i].id) << i;
        EXPECT_EQ(bare[i].title, "Recording") << i;
        EXPECT_EQ(bare[i].onDiskBytes, full[i].onDiskBytes) << i;
        EXPECT_EQ(bare[i].createdAt, full[i].createdAt) << i;
        EXPECT_EQ(bare[i].endedAt, full[i].endedAt) << i;
        EXPECT_EQ(bare[i].meetingId, full[i].meetingId) << i;
        EXPECT_EQ(bare[i].status, full[i].status) << i;
        EXPECT_EQ(bare[i].reason, full[i].reason) << i;
        // The four optional values are joined with or, so the check fails as soon as one of them
        // is present.
        EXPECT_FALSE(bare[i].companyName || bare[i].companyLogoURL || bare[i].dealName || bare[i].enrichedAt)
            << i;
        EXPECT_TRUE(bare[i].attendeeNames.empty()) << i;
        EXPECT_FALSE(bare[i].isInternal || bare[i].isOffCalendar) << i;
    }
}

TEST(MeetingsListFixtureScenes, RowIdsAreDistinctAndTheSameOnEveryBuild) {
    const auto rows = MeetingsListFixture::snapshot(MeetingsScene::list).rows;
    std::set<Uuid> ids;
    for (const auto& row : rows) {
        ids.insert(row.id);
    }
    // The set keeps one copy of equal ids, so a repeated id makes it smaller than the list of
    // rows.
    EXPECT_EQ(ids.size(), rows.size());
    // "Technical deep d" of "Technical deep dive1760009400.0".
    EXPECT_EQ(rows.front().id.string(), "54656368-6E69-6361-6C20-646565702064");
    // This is a second, separate build and for another scene. Comparing whole rows shows that
    // neither building again nor the highlight changes an id or another compared field.
    EXPECT_EQ(MeetingsListFixture::snapshot(MeetingsScene::hover).rows, rows);
}

TEST(MeetingsListFixtureScenes, ScenesAreFoundByTheirExactRawValueOnly) {
    for (const auto scene : MeetingsListFixture::allScenes()) {
        // Turning a scene into its raw value and back must give the same scene, so two scenes
        // cannot share a raw value.
        EXPECT_EQ(MeetingsListFixture::scene(MeetingsListFixture::rawValue(scene)), scene);
    }
    // The near misses cover wrong case, an empty text, a trailing space and the longer surface
    // name. None of them may be trimmed or folded into a match.
    for (const auto* text : {"List", "quiettoday", "", "list ", "meetings-list-list"}) {
        EXPECT_EQ(MeetingsListFixture::scene(text), std::nullopt) << text;
    }
}

TEST(MeetingsListFixtureScenes, OnlyTheSixLogoAddressesHaveAnImage) {
    for (const auto* key : {"tidewater", "lumen", "riverbend", "atlas", "helix", "kestrel"}) {
        const auto image = MeetingsListFixtureLogos::image(MeetingsListFixtureLogos::url(key));
        ASSERT_TRUE(image.has_value()) << key;
        EXPECT_EQ(image->size(), QSize(60, 60)) << key;
    }
    // Building an address for an unknown key is allowed; it is the image lookup that comes back
    // empty.
    EXPECT_EQ(MeetingsListFixtureLogos::image(MeetingsListFixtureLogos::url("northwind")), std::nullopt);
    // Extra text after the file name is not ignored: the lookup gives no image.
    EXPECT_EQ(MeetingsListFixtureLogos::image("https://logos.example.com/atlas.png?x"), std::nullopt);
    // Every logo row names one of the six.
    for (const auto& row : MeetingsListFixture::snapshot(MeetingsScene::list).rows) {
        // Rows marked orvik or call need not have a logo address, so rows without one are skipped.
        if (row.companyLogoURL) {
            EXPECT_TRUE(MeetingsListFixtureLogos::image(*row.companyLogoURL).has_value()) << row.title;
        }
    }
}

TEST(MeetingsListFixtureScenes, ASceneKeepsItsOwnSchemeWhateverTheRunForces) {
    auto& service = AppearanceService::instance();
    // The service is one instance for the whole process. The earlier setting is kept and put back
    // below, as later tests in the same run would otherwise inherit this test's choice.
    const auto previous = service.applicationAppearance();
    // Built once, before the appearance is changed, so the same surfaces are drawn under both
    // settings.
    const auto surfaces = MeetingsListFixture::surfaces();
    // Renders the named scene afresh on each call and returns its top left pixel, so the result
    // depends on the appearance set just before the call.
    const auto corner = [&](const std::string& name) {
        const auto found =
            std::find_if(surfaces.begin(), surfaces.end(), [&](const auto& s) { return s.name == name; });
        const auto bytes = Snapshot::pngData(*found);
        return bytes ? QImage::fromData(*bytes, "png").pixelColor(0, 0) : QColor();
    };
    service.setApplicationAppearance(RuzoviredAppearance::light);
    // Both reference colours are taken in a light run. The light scene is then drawn again in a
    // dark run, and the dark scene once more after switching back to light.
    const QColor light = corner("meetings-list-list-light");
    const QColor dark = corner("meetings-list-list-dark");
    service.setApplicationAppearance(RuzoviredAppearance::dark);
    EXPECT_EQ(corner("meetings-list-list-light"), light) << "a dark run keeps the light scene light";
    service.setApplicationAppearance(RuzoviredAppearance::light);
    EXPECT_EQ(corner("meetings-list-list-dark"), dark) << "a light run keeps the dark scene dark";
    service.setApplicationAppearance(previous);
    // Without these limits the comparisons above would also hold if both scenes were painted in
    // one and the same colour. Lightness runs from 0 to 255.
    EXPECT_GT(light.lightness(), 200);
    EXPECT_LT(dark.lightness(), 60);
}

// The open calendar list hangs 4 points under its trigger, flush with its trailing edge, as the
// popup opens. With one entry it ends above the first row, cutting through none of the text it
// floats over; a longer list covers the rows beneath it as a layer.
TEST(MeetingsListFixtureScenes, TheOpenCalendarListHangsUnderItsTriggerClearOfTheTextBeside) {
    struct Case {
        const char* surface;
        bool clearOfText;
    };
    // The hidden-only list has a single entry and ends above the first row. The calendarFilter
    // list is longer and covers rows, so the text check does not apply to it.
    const Case cases[] = {
        {"meetings-list-hiddenOnlyFilter-light", true},
        {"meetings-list-hiddenOnlyFilter-dark", true},
        {"meetings-list-calendarFilter-light", false},
        {"meetings-list-calendarFilter-dark", false},
    };
    const auto surfaces = MeetingsListFixture::surfaces();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface);
        const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                        [&](const auto& s) { return s.name == c.surface; });
        ASSERT_NE(found, surfaces.end());
        // Set inside the callback and checked after rendering. A failed assertion in the lambda
        // leaves just the lambda, and a callback that never ran would report nothing at all, so
        // this flag shows that the widgets were found.
        bool inspected = false;
        Snapshot::pngData(*found, [&](QWidget& view) {
            const auto* trigger = view.findChild<MeetingsCalendarFilter*>();
            const auto* list = view.findChild<MeetingsCalendarFilterList*>();
            ASSERT_NE(trigger, nullptr);
            ASSERT_NE(list, nullptr);
            inspected = true;
            // The list widget is larger than the card it shows by this margin on each side. The
            // card therefore starts one margin in from the widget's corner, and its width and
            // height are two margins smaller.
            constexpr int margin = MeetingsCalendarFilterList::kMargin;
            const QRect card(list->mapTo(&view, QPoint(margin, margin)),
                             list->size() - QSize(2 * margin, 2 * margin));
            // Both rectangles are mapped into the rendered view's coordinates; the widgets' own
            // positions are relative to their parents and could not be compared directly.
            const QRect under(trigger->mapTo(&view, QPoint()), trigger->size());
            // QRect::bottom is the last row inside the rectangle, hence the 1 before the gap of 4.
            // A trigger with top 20 and height 24 has its bottom at 43, so the card must start at
            // 48, leaving rows 44 to 47 free.
            EXPECT_EQ(card.top(), under.bottom() + 1 + 4);
            // Both edges are the last column inside their rectangles, so they compare equal
            // without a correction.
            EXPECT_EQ(card.right(), under.right());
            if (!c.clearOfText) {
                return;
            }
            for (const auto& text : testing::paintedTexts(view)) {
                // Only the visible part of a text counts. One that is clipped away completely
                // leaves an empty rectangle, which intersects nothing.
                const QRectF shown = text.box.intersected(text.clip);
                // A text wholly inside the card is either covered by it or part of it, and one
                // wholly outside is untouched. What fails is a text that lies partly under the
                // card, since the card's edge then runs through it.
                if (shown.intersects(QRectF(card)) && !QRectF(card).contains(shown)) {
                    ADD_FAILURE() << "the list's edge cuts through \"" << text.text.toStdString() << '"';
                }
            }
        });
        EXPECT_TRUE(inspected);
    }
}

TEST(MeetingsListFixtureScenes, EachSceneRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(MeetingsListFixture::surfaces());
}

}  // namespace
}  // namespace ruzovired
