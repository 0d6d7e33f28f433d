/*
 * Pins how a status menu turns into the rows a D-Bus menu host draws. A HaloMenu built from small
 * helpers goes through DBusMenuLayout::entries, and the resulting tree is flattened to text lines
 * so that a whole menu compares as one list. The later tests look at single entries' protocol
 * properties and at the numbering of a finished layout, including how a second layout takes over
 * the ids where the first one stopped. No bus is involved; everything runs on plain values and a
 * fixed clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "menubar/DBusMenuLayout.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// A fixed instant keeps texts that depend on time the same on each run: a recording begun 65 s
// before it reads "1:05", and a meeting 5 minutes after it reads "Starts in 5m".
const HaloMenuClock::Instant layoutNow =
    std::chrono::system_clock::time_point(std::chrono::seconds(1767254400));

// One line per entry: its label, "[off]" when it does not take clicks, "-> key" when it fires one,
// its submenu's entries indented under it; "---" for a separator.
void layoutOutline(const std::vector<DBusMenuItem>& items, const std::string& indent,
                   std::vector<std::string>& lines) {
    // Walks depth first and adds two spaces per level, so a row's submenu follows it directly. A
    // separator skips the rest because it has no label, key or submenu worth printing.
    for (const auto& item : items) {
        if (item.isSeparator) {
            lines.push_back(indent + "---");
            continue;
        }
        lines.push_back(indent + item.label + (item.enabled ? "" : " [off]") +
                        (item.acts() ? " -> " + item.key : ""));
        layoutOutline(item.submenu, indent + "  ", lines);
    }
}

// Goes through the real conversion with an empty indent, so the first level starts at the margin
// and a changed order, label or key shows up as a changed line.
std::vector<std::string> layoutOutline(const HaloMenu& menu) {
    std::vector<std::string> lines;
    layoutOutline(DBusMenuLayout::entries(menu), "", lines);
    return lines;
}

// Identity is switched off here, so a case gets the name and email rows above the headline only
// when it turns showsIdentity back on.
HaloMenuStatus layoutBlock(std::vector<HaloMenuStatus::Row> rows) {
    HaloMenuStatus block;
    block.headline = "Ready to record";
    block.rows = std::move(rows);
    block.showsIdentity = false;
    return block;
}

// With no meetings given the sections stay empty and add no rows. The clock is set to layoutNow
// here, so a menu built without this helper would need its own fixed time.
HaloMenu layoutMenu(std::optional<HaloMenuStatus> block, HaloMenuMeetings::Sections meetings = {}) {
    HaloMenu menu;
    menu.block = std::move(block);
    menu.meetings = std::move(meetings);
    menu.clock.now = layoutNow;
    return menu;
}

TEST(DBusMenuLayout, TheStatusMenuBecomesRowsAHostDraws) {
    using Row = HaloMenuStatus::Row;
    struct Case {
        const char* name;
        HaloMenu menu;
        std::vector<std::string> outline;
    };
    // Record now stays among the rows and is also listed as disabled: it must still be drawn,
    // marked "[off]" and printed without a key.
    auto disabled = layoutBlock({Row::recordNow, Row::settings, Row::quit});
    disabled.disabledRows = {Row::recordNow};
    auto header = layoutMenu(layoutBlock({}));
    header.block->showsIdentity = true;
    header.identity = RuzoviredIdentity{"Ada Lovelace", "ada@example.com", std::nullopt};
    auto recording = layoutBlock({Row::quit});
    recording.headline = "Recording";
    recording.recordingTitle = "Weekly sync";
    recording.clockStartedAt = layoutNow - 65s;
    recording.lines = {{"Microphone on", HaloMenuStatus::Tone::plain}};
    recording.actions = {HaloMenuStatus::Action::stopRecording};
    // Both texts are set but only the notice may come out, as the first row. The note on the chord
    // must leave no line, which the exact comparison of the outline checks.
    auto noted = layoutMenu(layoutBlock({Row::recordNow}));
    noted.notice = "An upload could not be sent";
    noted.recordNowNote = "The chord is taken";
    HaloMenuMeetings::Sections meetings;
    // A promoted next meeting records through "action.recordMeeting", not through a key with its
    // id, while hiding it still names the id: "hide.p". Its start time goes into a separate
    // disabled row below it.
    meetings.next = HaloMenuMeetings::Next{
        {.id = "p", .title = "Design_review", .offersRecord = true, .isPromoted = true},
        layoutNow + 5min,
        "10:05 AM \u00b7 Zoom",
        layoutNow + 35min};
    // The skipped meeting offers both "unskip.s" and "meeting.s", and its subtitle becomes a
    // disabled row after the submenu. The second one has an empty id, so there is nothing a key
    // could name: it must come out disabled and without a submenu.
    meetings.today = {{.id = "s",
                       .title = "Skipped one",
                       .subtitle = "11:00 AM",
                       .badge = "Skipped",
                       .isSkipped = true,
                       .offersRecord = true},
                      {.id = "", .title = "Nameless"}};
    const std::vector<Case> cases{
        {"separators, a disabled row and the rows that act",
         layoutMenu(disabled),
         {"Ready to record [off]", "---", "Record now [off]", "Settings\u2026 -> settings", "---",
          "Quit -> quit"}},
        {"the header and its who line",
         header,
         {"Ada Lovelace [off]", "ada@example.com [off]", "Ready to record [off]"}},
        {"a status block: headline, clock and lines, then its actions",
         layoutMenu(recording),
         {"Recording [off]", "Weekly sync \u00b7 1:05 [off]", "Microphone on [off]",
          "Stop recording\u2026 -> action.stopRecording", "---", "Quit -> quit"}},
        {"a notice, and no note on the chord, which needs the popup",
         noted,
         {"An upload could not be sent [off]", "Ready to record [off]", "---", "Record now -> recordNow"}},
        {"the next meeting, section headers, badges, subtitles and submenus",
         layoutMenu(layoutBlock({}), meetings),
         {"Ready to record [off]", "---", "Design_review", "  Record now -> action.recordMeeting",
          "  Hide from Orvik -> hide.p", "Starts in 5m \u00b7 10:05 AM \u00b7 Zoom [off]", "Today [off]",
          "Skipped one \u00b7 Skipped", "  Record it after all -> unskip.s", "  Record now -> meeting.s",
          "  Hide from Orvik -> hide.s", "11:00 AM [off]", "Nameless [off]"}},
    };
    // The case's name goes into the message, and EXPECT lets the remaining cases run after one
    // fails.
    for (const auto& c : cases)
        EXPECT_EQ(layoutOutline(c.menu), c.outline) << c.name;
}

TEST(DBusMenuLayout, EachKindOfEntryCarriesThePropertiesTheProtocolNames) {
    struct Case {
        const char* name;
        DBusMenuItem item;
        QVariantMap properties;
    };
    auto parent = DBusMenuItem::row("Standup");
    parent.submenu = {DBusMenuItem::row("Record now", "meeting.s")};
    const QString type = QStringLiteral("type"), label = QStringLiteral("label"),
                  enabled = QStringLiteral("enabled"), visible = QStringLiteral("visible");
    const QString standard = QStringLiteral("standard");
    // Whole maps are compared, so a property too many fails as well as a missing one: a separator
    // must carry no label or enabled, and only a row with a submenu may carry children-display. A
    // menu host takes a single underscore as the mark of a mnemonic, hence "snake_case_name" goes
    // out with each underscore doubled.
    const std::vector<Case> cases{
        {"a separator", DBusMenuItem::separator(), {{type, QStringLiteral("separator")}, {visible, true}}},
        {"a row whose underscores are no mnemonic",
         DBusMenuItem::row("snake_case_name", "quit"),
         {{type, standard}, {label, QStringLiteral("snake__case__name")}, {enabled, true}, {visible, true}}},
        {"a disabled row",
         DBusMenuItem::row("Today", {}, false),
         {{type, standard}, {label, QStringLiteral("Today")}, {enabled, false}, {visible, true}}},
        {"a row with a submenu",
         parent,
         {{type, standard},
          {label, QStringLiteral("Standup")},
          {enabled, true},
          {visible, true},
          {QStringLiteral("children-display"), QStringLiteral("submenu")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item.properties(), c.properties) << c.name;
}

TEST(DBusMenuLayout, IdsRunDepthFirstAndALaterRevisionKnowsNoneOfTheEarlierOnes) {
    // Numbering starts at 1 and finishes a submenu before the next sibling: Open 1, Standup 2,
    // Record now 3, Hide 4, separator 5. That leaves 6 as nextId().
    auto meeting = DBusMenuItem::row("Standup");
    meeting.submenu = {DBusMenuItem::row("Record now", "meeting.s"), DBusMenuItem::row("Hide", "hide.s")};
    const DBusMenuLayout first({DBusMenuItem::row("Open", "openOrvik"), meeting, DBusMenuItem::separator()},
                               1);

    // A depth of -1 means no limit, and an empty list of names asks for all properties.
    const auto all = first.layout(DBusMenuLayout::rootId, -1, {});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    ASSERT_EQ(all->children.size(), 3);
    EXPECT_EQ(all->children[0].id, 1);
    EXPECT_EQ(all->children[1].id, 2);
    ASSERT_EQ(all->children[1].children.size(), 2);
    EXPECT_EQ(all->children[1].children[1].id, 4);
    EXPECT_EQ(all->children[2].id, 5);
    EXPECT_EQ(first.item(4)->key, "hide.s");

    // Depth 1 stops at the root's direct children, so Standup arrives without its two rows, and
    // the name filter leaves only its label even though it also has type, enabled and
    // children-display.
    const auto shallow = first.layout(DBusMenuLayout::rootId, 1, {QStringLiteral("label")});
    ASSERT_TRUE(shallow);
    EXPECT_TRUE(shallow->children[1].children.empty()) << "one level deep";
    EXPECT_EQ(shallow->children[1].properties,
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("Standup")}}));
    const auto submenu = first.layout(2, -1, {});
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->children.size(), 2);
    EXPECT_EQ(first.properties(3, {QStringLiteral("label")}),
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("Record now")}}));

    // Starting at the first layout's nextId() gives Quit the id 6. If numbering began at 1 again,
    // a late click on the old Open row would fire Quit.
    const DBusMenuLayout second({DBusMenuItem::row("Quit", "quit")}, first.nextId());
    EXPECT_EQ(second.layout(DBusMenuLayout::rootId, -1, {})->children.at(0).id, 6);
    for (const int old : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(second.item(old), nullptr) << old;
        EXPECT_FALSE(second.layout(old, -1, {})) << old;
        EXPECT_FALSE(second.properties(old, {})) << old;
    }
    // The root's id is the exception: it stays valid in each revision, so a host can always ask
    // for the current layout from the top.
    EXPECT_TRUE(second.contains(DBusMenuLayout::rootId));
}

}  // namespace
}  // namespace ruzovired::testing
