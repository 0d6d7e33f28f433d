/*
 * Drives the meetings list as a keyboard or screen reader user would and counts what comes out
 * through its callbacks. KeyboardList builds a shown list with fixed rows, and each test makes its
 * own, so no count or focus carries over. Controls are found among the Tab stops by accessible
 * name, which means a wrong name fails a lookup just as a missing stop does. They are then pressed
 * with a key, through the accessible press action, or both. The last test asks a detail line which
 * help text belongs to a point.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "chrome/AccessibleClickArea.h"
#include "common/EventLoopWait.h"
#include "common/KeyboardReach.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsCalendarFilterList.h"
#include "library/meetings/MeetingsDetailLine.h"
#include "library/meetings/MeetingsHideBanner.h"
#include "library/meetings/MeetingsListView.h"
#include "library/meetings/MeetingsRowView.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::accessibleOf;
using testing::pressIsDefaultAction;
using testing::pressKey;
using testing::tabStops;

// 15:00 UTC on 4 March 2026. A fixed time keeps the rows' ages and days independent of the clock.
const auto kKeyboardNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + 15h;

LibraryRow keyboardRow(int index, const std::string& title) {
    // The text has eleven zeros in its last group, so the index must be a single digit for the
    // UUID to have its full length and parse.
    LibraryRow row{.id = *Uuid::parse("40000000-0000-4000-8000-00000000000" + std::to_string(index)),
                   .title = title};
    row.status = LibraryRowStatus::analysed;
    row.createdAt = kKeyboardNow - std::chrono::hours(index);
    row.calendarId = "work";
    row.calendarName = "Work";
    row.enrichedAt = kKeyboardNow;
    row.meetingId = "m" + std::to_string(index);
    return row;
}

// A list with an openable meeting, a failed upload that can be retried, a recording without a
// meeting, a hide notice with Undo and Dismiss, and two calendars to filter by.
struct KeyboardList {
    // Declared before the view, so it is destroyed after it and outlives the callbacks that write
    // to it.
    std::map<std::string, int> calls;
    std::unique_ptr<MeetingsListView> view;

    KeyboardList() {
        auto failed = keyboardRow(2, "Pricing");
        failed.status = LibraryRowStatus::uploadGivenUp;
        failed.reason = "The network went away";
        failed.calendarId = "home";
        failed.calendarName = "Home";
        auto unplanned = keyboardRow(3, "Unplanned");
        unplanned.meetingId.reset();
        MeetingsListView::Inputs inputs;
        inputs.snapshot.rows = {keyboardRow(1, "Discovery"), failed, unplanned};
        inputs.now = kKeyboardNow;
        inputs.feed = {.everPolled = true, .isOffline = false};
        // The form that does not scroll builds its rows at once, so a control can be found without
        // scrolling to it.
        inputs.scrollsRows = false;
        inputs.hideNotice = MeetingHideModel::Notice{"e1", "m1"};
        inputs.turnedOnCalendars = {{.id = "work",
                                     .name = "Work",
                                     .colorHex = "#3366cc",
                                     .visible = true,
                                     .sharing = CalendarSharing::team},
                                    {.id = "home",
                                     .name = "Home",
                                     .colorHex = "#cc3366",
                                     .visible = true,
                                     .sharing = CalendarSharing::team}};
        MeetingsListView::Callbacks callbacks;
        // The callbacks capture this, so the object has to stay where it was built and must not be
        // moved.
        callbacks.onOpen = [this](const MeetingsListView::RowId&) { ++calls["open"]; };
        callbacks.onRetryUpload = [this](const MeetingsListView::RowId&) { ++calls["retry"]; };
        callbacks.onUndoHide = [this] { ++calls["undo"]; };
        callbacks.onDismissHideNotice = [this] { ++calls["dismiss"]; };
        view = std::make_unique<MeetingsListView>(inputs, callbacks);
        view->resize(560, 700);
        view->show();
        testing::drainPostedEvents();
    }
};

// Gives the first Tab stop whose accessible name matches exactly, or null. Tests also use the null
// to show that something cannot be reached by Tab.
QWidget* tabStopNamed(QWidget& root, const QString& name) {
    for (QWidget* stop : tabStops(root)) {
        if (accessibleOf(*stop).text(QAccessible::Name) == name) {
            return stop;
        }
    }
    return nullptr;
}

TEST(MeetingsKeyboard, EveryTabStopOfTheListHasANameAndARole) {
    KeyboardList list;
    const auto stops = tabStops(*list.view);
    ASSERT_FALSE(stops.empty());
    for (QWidget* stop : stops) {
        ASSERT_NE(QAccessible::queryAccessibleInterface(stop), nullptr) << stop->metaObject()->className();
        EXPECT_FALSE(accessibleOf(*stop).text(QAccessible::Name).isEmpty())
            << stop->metaObject()->className();
        // Client is the role Qt gives a plain widget that declares none, so it marks a stop that a
        // screen reader could not describe.
        EXPECT_NE(accessibleOf(*stop).role(), QAccessible::Client) << stop->metaObject()->className();
    }
}

TEST(MeetingsKeyboard, EachControlOfTheListIsATabStopThatReturnAndItsDefaultActionPress) {
    struct ControlCase {
        const char* what;
        const char* name;
        const char* call;
    };
    const std::vector<ControlCase> cases{
        {"a row with a meeting", "Discovery", "open"},
        {"the Retry of a failed upload", "Retry upload of Pricing", "retry"},
        {"the hide notice's Undo", "Undo", "undo"},
        {"the hide notice's close glyph", "Dismiss", "dismiss"},
    };
    for (const auto& c : cases) {
        KeyboardList list;
        QWidget* control = tabStopNamed(*list.view, QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr) << c.what << " is no Tab stop";
        EXPECT_EQ(accessibleOf(*control).role(), QAccessible::Button) << c.what;
        ASSERT_TRUE(pressIsDefaultAction(*control)) << c.what;
        pressKey(*control, Qt::Key_Return);
        EXPECT_EQ(list.calls[c.call], 1) << c.what << ": Return";
        accessibleOf(*control).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(list.calls[c.call], 2) << c.what << ": the default action";
        // Each callback adds its own key, so once the expected one is removed, an empty map proves
        // that no other callback ran.
        list.calls.erase(c.call);
        EXPECT_TRUE(list.calls.empty()) << c.what << " did something else too";
    }
}

TEST(MeetingsKeyboard, ARetryUnderWayKeepsItsNameAndRoleAndNoPressStartsAnother) {
    KeyboardList list;
    auto inputs = list.view->inputs();
    inputs.retryingIds = {inputs.snapshot.rows[1].id};
    list.view->setInputs(inputs);
    testing::drainPostedEvents();
    QWidget* retry = tabStopNamed(*list.view, "Retry upload of Pricing");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(accessibleOf(*retry).role(), QAccessible::Button);
    pressKey(*retry, Qt::Key_Return);
    accessibleOf(*retry).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // operator[] adds a missing key with 0, so this holds when the callback never ran.
    EXPECT_EQ(list.calls["retry"], 0);
}

TEST(MeetingsKeyboard, TheMoreMenusAreTabStopsNamedAfterTheirMeetings) {
    KeyboardList list;
    for (const char* title : {"Discovery", "Pricing", "Unplanned"}) {
        QWidget* more = tabStopNamed(*list.view, QStringLiteral("More for ") + QString::fromUtf8(title));
        ASSERT_NE(more, nullptr) << title;
        EXPECT_EQ(accessibleOf(*more).role(), QAccessible::Button) << title;
        EXPECT_TRUE(pressIsDefaultAction(*more)) << title;
    }
}

TEST(MeetingsKeyboard, ARowWithoutAMeetingIsAPlainGroupThatNoKeyOpens) {
    KeyboardList list;
    MeetingsRowView* unplanned = nullptr;
    // Searched for by its entry, because a row without a meeting is no Tab stop and a lookup among
    // the stops would not find it.
    for (auto* row : list.view->findChildren<MeetingsRowView*>()) {
        if (row->entry().title == "Unplanned") {
            unplanned = row;
        }
    }
    ASSERT_NE(unplanned, nullptr);
    EXPECT_EQ(tabStopNamed(*list.view, "Unplanned"), nullptr);
    EXPECT_EQ(accessibleOf(*unplanned).role(), QAccessible::Grouping);
    EXPECT_FALSE(pressIsDefaultAction(*unplanned));
    // The key goes straight to the row, so this covers a press that arrives although Tab cannot
    // reach the row.
    pressKey(*unplanned, Qt::Key_Return);
    EXPECT_TRUE(list.calls.empty());
}

TEST(MeetingsKeyboard, FocusOnARowShowsItsMoreMenuAndTintsItAsTheHoverDoes) {
    KeyboardList list;
    auto* row = qobject_cast<MeetingsRowView*>(tabStopNamed(*list.view, "Discovery"));
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->isMoreShown());
    EXPECT_EQ(row->highlightColour().alpha(), 0);
    // A widget has focus only while its window is active, so the window is activated first and the
    // posted events are run before the check.
    list.view->activateWindow();
    row->setFocus(Qt::TabFocusReason);
    testing::drainPostedEvents();
    ASSERT_TRUE(row->hasFocus());
    EXPECT_TRUE(row->isMoreShown());
    EXPECT_NE(row->highlightColour().alpha(), 0);

    // Focus leaves the row itself here and goes to its button, so the row must also count focus
    // within it.
    row->moreControl().setFocus(Qt::TabFocusReason);
    testing::drainPostedEvents();
    EXPECT_TRUE(row->isMoreShown()) << "the menu stays in sight while it has focus";
}

TEST(MeetingsKeyboard, TheCalendarFilterOpensFromTheKeyboardAndEachEntryReadsAsAButton) {
    KeyboardList list;
    MeetingsCalendarFilter* filter = list.view->filter();
    // The trigger's name is its current title with Calendar: in front, so the name changes with
    // the choice, as checked below.
    ASSERT_EQ(tabStopNamed(*list.view, "Calendar: All calendars"), filter);
    EXPECT_EQ(accessibleOf(*filter).role(), QAccessible::Button);
    EXPECT_TRUE(pressIsDefaultAction(*filter));
    pressKey(*filter, Qt::Key_Space);
    MeetingsCalendarFilterList* entries = filter->openList();
    ASSERT_NE(entries, nullptr) << "Space opens the list";

    struct EntryCase {
        const char* name;
        bool selected;
    };
    const std::vector<EntryCase> before{
        {"Show all calendars", true}, {"Work", false}, {"Home", false}, {"Hidden meetings", false}};
    const auto stops = tabStops(*entries);
    ASSERT_EQ(stops.size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index) {
        auto& entry = accessibleOf(*stops[index]);
        EXPECT_EQ(entry.text(QAccessible::Name).toStdString(), before[index].name) << index;
        EXPECT_EQ(entry.role(), QAccessible::Button) << before[index].name;
        EXPECT_EQ(entry.state().selected, before[index].selected) << before[index].name;
        EXPECT_TRUE(pressIsDefaultAction(*stops[index])) << before[index].name;
    }

    // Index 2 is Home. The same stops are read again after the choice, so the entry widgets must
    // survive an activation.
    accessibleOf(*stops[2]).actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(filter->currentTitle(), "Home");
    EXPECT_TRUE(accessibleOf(*stops[2]).state().selected);
    EXPECT_FALSE(accessibleOf(*stops[0]).state().selected);
    EXPECT_EQ(accessibleOf(*filter).text(QAccessible::Name).toStdString(), "Calendar: Home");
    pressKey(*stops[0], Qt::Key_Return);
    EXPECT_EQ(filter->currentTitle(), "All calendars");
    filter->toggle();
}

TEST(MeetingsDetailLine, AFailedUploadsReasonIsTheHelpTagOfItsStatusLabelOnly) {
    KeyboardList list;
    const MeetingsDetailLine* line = nullptr;
    for (auto* row : list.view->findChildren<MeetingsRowView*>()) {
        if (row->entry().title == "Pricing") {
            line = row->detailLine();
        }
    }
    ASSERT_NE(line, nullptr);
    // The points are measured from Retry's own rectangle, so the cases do not depend on the font's
    // widths. QRectF::right is the true edge, so 4 more is outside it.
    const QRectF retry = line->retryRect();
    ASSERT_FALSE(retry.isEmpty());
    struct HelpCase {
        const char* where;
        QPointF at;
        QString help;
    };
    // The help ends with the label: the separator, Retry and the space after it give an empty
    // text, even close to the left edge.
    const std::vector<HelpCase> cases{
        {"the status label", {4, retry.center().y()}, QStringLiteral("The network went away")},
        {"the separator before Retry", {retry.left() - 3, retry.center().y()}, {}},
        {"Retry", retry.center(), {}},
        {"past Retry, still in the first 120 px", {retry.right() + 4, retry.center().y()}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line->helpAt(c.at), c.help) << c.where;
    }
}

}  // namespace
}  // namespace ruzovired
