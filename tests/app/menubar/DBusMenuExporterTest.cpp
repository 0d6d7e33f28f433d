/*
 * Exercises the menu exporter by calling directly what a tray would call: reading the layout,
 * announcing that the menu is about to show, and sending item events. The fixture's builder
 * supplies the menu and counts how often it is asked, while the row actions write to a shared
 * list. Row ids belong to a layout revision, so a test reads the layout before looking up an id
 * and looks it up again after a change. Actions run later from the event loop, so the tests wait
 * before judging what fired.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QtDBus/QDBusConnection>

#include "common/EventLoopWait.h"
#include "menubar/DBusMenuExporter.h"

namespace ruzovired::testing {
namespace {

// An exporter on a connection that reaches no bus: what it does with the calls a tray makes, apart
// from the bus. The menu reads "Open Orvik", "Quit" and, when `withSettings`, "Settings…"; each of
// its rows notes its name in `fired`.
class DBusMenuExporterTest : public ::testing::Test {
  protected:
    // These fields come before the exporter because its builder captures the fixture and uses
    // them; they are thus constructed first and destroyed last.
    std::vector<std::string> fired;
    // Read only when the builder runs, so flipping it changes nothing until the exporter next asks
    // for the menu.
    bool withSettings = false;
    int builds = 0;
    int openings = 0;
    DBusMenuExporter exporter{QDBusConnection(QStringLiteral("no bus")), [this](bool opening) {
                                  ++builds;
                                  // The flag tells a build made for showing the menu from one made
                                  // for reading its layout.
                                  openings += opening ? 1 : 0;
                                  using Row = HaloMenuStatus::Row;
                                  HaloMenu menu;
                                  menu.block = HaloMenuStatus{};
                                  menu.block->headline = "Ready to record";
                                  menu.block->showsIdentity = false;
                                  menu.block->rows = {Row::openOrvik, Row::quit};
                                  if (withSettings)
                                      menu.block->rows.insert(menu.block->rows.begin() + 1, Row::settings);
                                  // Quit keeps its action but is disabled, so a click on it that
                                  // fired would show up as "quit".
                                  menu.block->disabledRows = {Row::quit};
                                  menu.actions.onOpenOrvik = [this] { fired.push_back("open"); };
                                  menu.actions.onOpenSettings = [this] { fired.push_back("settings"); };
                                  menu.actions.onQuit = [this] { fired.push_back("quit"); };
                                  return menu;
                              }};

    // The id the current revision gives the row of that label.
    int idOf(const std::string& label) const {
        // A depth of 1 is enough to reach the rows, which are direct children of the root. The
        // lookup uses the layout the exporter already holds and builds nothing.
        const auto root = exporter.layout().layout(DBusMenuLayout::rootId, 1, {});
        for (const auto& child : root->children) {
            if (child.properties.value(QStringLiteral("label")).toString().toStdString() == label)
                return child.id;
        }
        ADD_FAILURE() << "no row " << label;
        return -1;
    }
};

TEST_F(DBusMenuExporterTest, AClickOnARowFiresItsKeyOnceAfterTheCallReturns) {
    exporter.readLayout(DBusMenuLayout::rootId);

    exporter.itemEvent(idOf("Open Orvik"), QStringLiteral("clicked"));

    EXPECT_TRUE(fired.empty()) << "the tray has its answer first";
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    // The wait ends at the first firing, so the remaining posted events are run to expose a second
    // one.
    drainPostedEvents();
    EXPECT_EQ(fired, std::vector<std::string>{"open"});
}

// Sends every event that must be ignored, then one valid click. Since firings keep their order, a
// wrongly accepted event would appear in the list before "settings".
TEST_F(DBusMenuExporterTest, UnknownOlderAndOtherEventsAndRowsThatDoNotActFireNothing) {
    exporter.readLayout(DBusMenuLayout::rootId);
    const int oldOpen = idOf("Open Orvik");
    // The headline is exported as a labelled row too, but it has no action.
    const int header = idOf("Ready to record");
    const int quit = idOf("Quit");
    exporter.itemEvent(oldOpen, QStringLiteral("hovered"));
    exporter.itemEvent(oldOpen, QStringLiteral("opened"));
    exporter.itemEvent(header, QStringLiteral("clicked"));
    exporter.itemEvent(quit, QStringLiteral("clicked"));
    exporter.itemEvent(DBusMenuLayout::rootId, QStringLiteral("clicked"));
    exporter.itemEvent(9999, QStringLiteral("clicked"));
    exporter.itemEvent(-1, QStringLiteral("clicked"));
    withSettings = true;
    // Showing the menu with the extra row makes a new revision, which turns oldOpen into an id
    // from an older one.
    ASSERT_TRUE(exporter.aboutToShow(DBusMenuLayout::rootId));
    exporter.itemEvent(oldOpen, QStringLiteral("clicked"));

    // What fires comes in order: the one click that counts stands last.
    exporter.itemEvent(idOf("Settings\u2026"), QStringLiteral("clicked"));
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    drainPostedEvents();
    EXPECT_EQ(fired, std::vector<std::string>{"settings"});
}

TEST_F(DBusMenuExporterTest, TheRootIsBuiltAfreshWhenAskedAndOnlyAChangeIsANewRevision) {
    std::vector<std::pair<unsigned, int>> updates;
    QObject::connect(&exporter, &DBusMenuExporter::layoutUpdated,
                     [&](unsigned revision, int parent) { updates.emplace_back(revision, parent); });
    EXPECT_EQ(builds, 0) << "nothing is built before a tray asks";

    exporter.readLayout(DBusMenuLayout::rootId);
    EXPECT_EQ(exporter.revision(), 1);
    const int open = idOf("Open Orvik");
    EXPECT_FALSE(exporter.aboutToShow(DBusMenuLayout::rootId)) << "the same menu";
    EXPECT_EQ(exporter.revision(), 1);
    EXPECT_EQ(idOf("Open Orvik"), open);
    // Reading or showing a single row uses the menu already built. The count stays at 2: one build
    // for reading the root and one for showing it.
    exporter.readLayout(open);
    EXPECT_FALSE(exporter.aboutToShow(open));
    EXPECT_EQ(builds, 2) << "only the root's layout and showing the root build the menu";
    EXPECT_EQ(openings, 1) << "only showing it opens it";
    EXPECT_EQ(updates.size(), 0);

    withSettings = true;
    // A changed menu found while showing is reported twice over: by the true result and by a
    // signal carrying revision 2 and parent 0, the root.
    EXPECT_TRUE(exporter.aboutToShow(DBusMenuLayout::rootId));
    EXPECT_EQ(exporter.revision(), 2);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.at(0), std::pair(2u, 0));
    // The Open row itself did not change, yet it gets a new id, so a late click meant for the old
    // menu cannot hit a row of the new one.
    EXPECT_NE(idOf("Open Orvik"), open);

    withSettings = false;
    // Dropping the row again is a change as well, so the revision goes from 2 to 3 although the
    // menu equals the first one.
    exporter.readLayout(DBusMenuLayout::rootId);
    EXPECT_EQ(exporter.revision(), 3);
    EXPECT_EQ(updates.size(), 1) << "the tray reading the layout has it already";
}

TEST_F(DBusMenuExporterTest, ATrayThatReadTheMenuHearsOnceOfAChangeAndItsNextReadingBuildsItAfresh) {
    std::vector<std::pair<unsigned, int>> updates;
    QObject::connect(&exporter, &DBusMenuExporter::layoutUpdated,
                     [&](unsigned revision, int parent) { updates.emplace_back(revision, parent); });
    // Without an earlier reading there is nothing for a tray to refresh, so this neither signals
    // nor builds.
    exporter.invalidate();
    EXPECT_TRUE(updates.empty()) << "no tray has read it";
    EXPECT_EQ(builds, 0);

    exporter.readLayout(DBusMenuLayout::rootId);
    withSettings = true;
    exporter.invalidate();
    // The second call adds no signal because the tray has not yet read the menu since the first.
    // Revision 2 is announced ahead of its build.
    exporter.invalidate();
    EXPECT_EQ(updates, (std::vector<std::pair<unsigned, int>>{{2u, 0}}));
    EXPECT_EQ(builds, 1) << "built when the tray reads it, not before";

    // This reading builds the changed menu under the announced number, so the revision stays 2
    // rather than moving to 3.
    exporter.readLayout(DBusMenuLayout::rootId);
    EXPECT_EQ(exporter.revision(), 2) << "the revision the tray was told of";
    EXPECT_GT(idOf("Settings\u2026"), 0);
    EXPECT_FALSE(exporter.aboutToShow(DBusMenuLayout::rootId));
    // The reading above allows a new announcement, and one goes out as revision 3 even though the
    // menu's content is the same.
    exporter.invalidate();
    EXPECT_EQ(updates.size(), 2);
    EXPECT_EQ(updates.back(), std::pair(3u, 0));
}

}  // namespace
}  // namespace ruzovired::testing
