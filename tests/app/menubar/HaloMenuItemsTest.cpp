/*
 * Checks the flat list of entries that HaloMenu::items builds from an identity, an optional
 * notice, a status block, the meeting sections and a test-build flag. Each test fills in just the
 * inputs it is about and compares an outline of titles, separators included, so one comparison
 * covers wording, order and grouping. Keys, shortcuts, styling and submenus are then read from
 * single entries by index, mostly counted off that outline: a row added to the menu shifts those
 * indices too.
 */
#include <gtest/gtest.h>

#include "menubar/HaloMenu.h"

namespace ruzovired::testing {
namespace {

// Separators become "---" because they are told apart by a flag and not by a title; without the
// mark, a missing or doubled separator would not show in a comparison.
std::vector<std::string> itemsOutline(const std::vector<HaloMenuItem>& items) {
    std::vector<std::string> outline;
    for (const auto& item : items)
        outline.push_back(item.isSeparator ? "---" : item.title);
    return outline;
}

// The rows passed in replace the block's own, so a test decides exactly which fixed rows follow
// the status entry. The headline becomes the title of that entry.
HaloMenuStatus itemsBlock(std::vector<HaloMenuStatus::Row> rows) {
    HaloMenuStatus block;
    block.headline = "Ready to record";
    block.rows = std::move(rows);
    return block;
}

TEST(HaloMenuItems, WithoutAStatusBlockTheHeaderAndAllSevenRowsShow) {
    // With no status block there is nothing to pick the rows, so the full set is expected, each
    // shortcut and key in its usual place.
    const auto items = HaloMenu::items(RuzoviredIdentity{"Ada Lovelace", "ada@example.com", std::nullopt},
                                       std::nullopt, std::nullopt, std::nullopt, {}, false);
    EXPECT_EQ(itemsOutline(items),
              (std::vector<std::string>{"Ada Lovelace", "---", "Open Orvik", "Meetings\u2026", "Record now",
                                        "Settings\u2026", "Check for updates\u2026", "---",
                                        "Sign out this computer", "---", "Quit"}));
    EXPECT_EQ(items[0].view, HaloMenuItem::View::header);
    EXPECT_EQ(items[8].styling, HaloMenuItem::Styling::risk);
    EXPECT_EQ(items[4].key, "recordNow");
    EXPECT_EQ(items[4].shortcut, "Ctrl+Alt+R");
    EXPECT_EQ(items[2].shortcut, "Ctrl+O");
    // Starts at the third entry to pass over the header and its separator; later separators are
    // exempt, as only real rows have to be enabled.
    EXPECT_TRUE(std::all_of(items.begin() + 2, items.end(),
                            [](const HaloMenuItem& item) { return item.isSeparator || item.enabled; }));
}

TEST(HaloMenuItems, SeparatorsComeBeforeTheFirstRowAndBeforeOpenSignOutAndQuitOnly) {
    using Row = HaloMenuStatus::Row;
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> tail;
    };
    // "Open Orvik" is both the first row and one that asks for a separator, yet gets a single one.
    // An empty row list adds no separator, so the menu does not end in a stray line.
    const std::vector<Case> cases{
        {"record now, settings, quit",
         {Row::recordNow, Row::settings, Row::quit},
         {"---", "Record now", "Settings\u2026", "---", "Quit"}},
        {"starting with open", {Row::openOrvik, Row::meetings}, {"---", "Open Orvik", "Meetings\u2026"}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) {
        const auto items =
            HaloMenu::items(std::nullopt, std::nullopt, std::nullopt, itemsBlock(c.rows), {}, false);
        auto outline = itemsOutline(items);
        outline.erase(outline.begin(), outline.begin() + 2);  // the header and the status view
        EXPECT_EQ(outline, c.tail) << c.name;
    }
}

TEST(HaloMenuItems, ATestBuildShowsItsLineDisabledUnderTheUpdateKey) {
    const auto items = HaloMenu::items(std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, true);
    // Looked up by key because a test build changes the title; the key stays that of the ordinary
    // update row.
    const auto update = std::find_if(items.begin(), items.end(),
                                     [](const HaloMenuItem& item) { return item.key == "checkForUpdates"; });
    ASSERT_NE(update, items.end());
    EXPECT_EQ(update->title, "Test build \u00b7 updates come from the Orvik team");
    EXPECT_FALSE(update->enabled);
    EXPECT_TRUE(update->shortcut.empty());
}

TEST(HaloMenuItems, TheStatusBlockItsActionsAndTheNoticeComeInOrder) {
    auto block = itemsBlock({HaloMenuStatus::Row::quit});
    block.lines = {{"Uploads waiting", HaloMenuStatus::Tone::plain}};
    // The first action has no title of its own and falls back to "Retry uploads", while the second
    // takes the text set for it in actionTitles.
    block.actions = {HaloMenuStatus::Action::retryUploads, HaloMenuStatus::Action::cardPrimary};
    block.actionTitles[HaloMenuStatus::Action::cardPrimary] = "Join Zoom & record";
    // Without the identity the header goes, which puts the notice at index 0 and the status entry
    // at index 1.
    block.showsIdentity = false;
    const auto items = HaloMenu::items(std::nullopt, std::nullopt, "<b>x</b> & y", block, {}, false);
    EXPECT_EQ(itemsOutline(items),
              (std::vector<std::string>{"<b>x</b> & y", "Ready to record \u2014 Uploads waiting",
                                        "Retry uploads", "Join Zoom & record", "---", "Quit"}));
    EXPECT_EQ(items[0].key, "unsendableNotice");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].key, "status");
    EXPECT_EQ(items[3].key, "action.cardPrimary");
}

TEST(HaloMenuItems, MeetingsGetASeparatorTheNextCardSectionHeadersAndSubmenus) {
    HaloMenuMeetings::Sections sections;
    // The promoted meeting's submenu uses the action keys for record and skip, where the other
    // meetings get a key ending in their id, such as "meeting.t".
    sections.next = HaloMenuMeetings::Next{
        {.id = "p", .title = "Promoted", .offersRecord = true, .offersSkip = true, .isPromoted = true},
        {},
        "10:00 AM",
        {}};
    // The two rows cover opposite ends: a skipped meeting can still be recorded or brought back,
    // while one with an empty id has nothing to act on and so gets no submenu at all.
    sections.today = {
        {.id = "s", .title = "Skipped one", .badge = "Skipped", .isSkipped = true, .offersRecord = true},
        {.id = "", .title = "Nameless"}};
    sections.tomorrow = {{.id = "t", .title = "Tomorrow's", .offersRecord = true}};
    const auto items =
        HaloMenu::items(std::nullopt, std::nullopt, std::nullopt, itemsBlock({}), sections, false);
    EXPECT_EQ(itemsOutline(items),
              (std::vector<std::string>{"Orvik", "Ready to record", "---", "Promoted", "Today", "Skipped one",
                                        "Nameless", "Tomorrow", "Tomorrow's"}));
    EXPECT_EQ(items[3].view, HaloMenuItem::View::next);
    const auto keys = [](const HaloMenuItem& item) {
        std::vector<std::string> keys;
        for (const auto& entry : item.submenu)
            keys.push_back(entry.key);
        return keys;
    };
    EXPECT_EQ(keys(items[3]),
              (std::vector<std::string>{"action.recordMeeting", "action.skipMeeting", "hide.p"}));
    EXPECT_EQ(keys(items[5]), (std::vector<std::string>{"unskip.s", "meeting.s", "hide.s"}));
    EXPECT_EQ(items[5].styling, HaloMenuItem::Styling::muted);
    EXPECT_FALSE(items[6].enabled) << "no id and nothing to offer";
    EXPECT_TRUE(items[6].submenu.empty());
    EXPECT_EQ(keys(items[8]), (std::vector<std::string>{"meeting.t", "hide.t"}));
    EXPECT_EQ(items[8].submenu.back().title, "Hide from Orvik");
}

}  // namespace
}  // namespace ruzovired::testing
