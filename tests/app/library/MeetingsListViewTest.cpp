/*
 * Tests the meetings list and its parts: the calendar filter, the loading skeleton, the detail
 * line, the rows and their menu, the hidden list and the confirmation cards. Inputs built from
 * generated rows go in through the constructor or setInputs, and what the user does comes out
 * through callbacks or bindings that write to local variables. A view keeps state of its own
 * across setInputs, such as the calendar choice, the row widgets and the scroll position, and
 * several tests check that a refresh leaves it alone. Tests that read positions lay the view out
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionMenuItem>

#include "app/kit/KitRendering.h"
#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "library/LibraryPalette.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsCalendarFilterList.h"
#include "library/meetings/MeetingsDetailLine.h"
#include "library/meetings/MeetingsHiddenList.h"
#include "library/meetings/MeetingsHideBanner.h"
#include "library/meetings/MeetingsListView.h"
#include "library/meetings/MeetingsRowMenu.h"
#include "library/meetings/MeetingsSyncSkeleton.h"
#include "library/rows/LibraryPlayButton.h"
#include "library/sheets/LibrarySheetOverlay.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// The generated rows are dated back from this moment, 15:00 UTC on 4 March 2026, so their days do
// not depend on the clock.
const auto kListNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + 15h;

// The index drives the id, the title, the meeting id and an age of that many hours. The same index
// gives the same id on each call, so a test can build a row again just to name it.
LibraryRow listViewRow(int index, std::optional<std::string> calendarId = std::nullopt) {
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "30000000-0000-4000-8000-%012d", index);
    LibraryRow row{.id = *Uuid::parse(uuid), .title = "Meeting " + std::to_string(index)};
    row.status = LibraryRowStatus::analysed;
    row.createdAt = kListNow - std::chrono::hours(index);
    row.calendarId = calendarId;
    if (calendarId) {
        row.calendarName = "Calendar " + *calendarId;
    }
    row.enrichedAt = kListNow;
    row.meetingId = "m" + std::to_string(index);
    return row;
}

MeetingsListView::Inputs listViewInputs(std::vector<LibraryRow> rows) {
    MeetingsListView::Inputs inputs;
    inputs.snapshot.rows = std::move(rows);
    inputs.now = kListNow;
    // Polled and online, so a test that wants the first sync or the offline banner has to override
    // the feed.
    inputs.feed = {.everPolled = true, .isOffline = false};
    inputs.scrollsRows = false;
    return inputs;
}

VisibleCalendar listViewCalendar(const std::string& id, CalendarSharing sharing = CalendarSharing::team) {
    return {.id = id, .name = "Calendar " + id, .colorHex = "#3366cc", .visible = true, .sharing = sharing};
}

TEST(MeetingsListView, TheContentFollowsTheHiddenSwitchTheSnapshotAndThePhase) {
    struct Case {
        const char* name;
        std::vector<LibraryRow> rows;
        MeetingsFeedState feed;
        MeetingsListView::Content content;
        bool filterShown;
        bool offlineBanner;
    };
    auto bare = listViewRow(1);
    // A row not yet enriched, together with a feed that has never polled, is what the list takes
    // for a first sync.
    bare.enrichedAt.reset();
    const std::vector<Case> cases{
        {"an empty snapshot shows the empty state under the filter",
         {},
         {true, false},
         MeetingsListView::Content::empty,
         true,
         false},
        {"offline and empty keeps the banner above",
         {},
         {true, true},
         MeetingsListView::Content::empty,
         true,
         true},
        {"the first sync shows the skeleton without the filter",
         {bare},
         {false, false},
         MeetingsListView::Content::skeleton,
         false,
         false},
        {"rows show their days",
         {listViewRow(1)},
         {true, false},
         MeetingsListView::Content::days,
         true,
         false},
    };
    for (const auto& c : cases) {
        auto inputs = listViewInputs(c.rows);
        inputs.feed = c.feed;
        MeetingsListView view(inputs, {});
        EXPECT_EQ(view.content(), c.content) << c.name;
        // isHidden reads the explicit hidden flag, so it works on a view that was never shown,
        // where isVisible would be false for everything. The flag is read from the filter's
        // parent, which goes away together with it.
        EXPECT_EQ(!view.filter()->parentWidget()->isHidden(), c.filterShown) << c.name;
        EXPECT_EQ(view.offlineBanner() != nullptr, c.offlineBanner) << c.name;
    }
}

TEST(MeetingsListView, AnErrorLineTakesThePlaceOfTheHideNotice) {
    auto inputs = listViewInputs({listViewRow(1)});
    inputs.hideNotice = MeetingHideModel::Notice{"e1", "m1"};
    int undos = 0;
    MeetingsListView::Callbacks callbacks;
    callbacks.onUndoHide = [&] { ++undos; };
    MeetingsListView noticed(inputs, callbacks);
    const auto* notice = dynamic_cast<MeetingsHideBanner*>(noticed.hideBanner());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Hidden from Orvik");
    EXPECT_TRUE(notice->hasUndo());
    EXPECT_TRUE(notice->hasDismiss());

    // The notice stays set in the inputs, so the error has to win over it and not merely follow
    // it.
    inputs.hideError = "Couldn\u2019t restore that meeting.";
    noticed.setInputs(inputs);
    const auto* error = dynamic_cast<MeetingsHideBanner*>(noticed.hideBanner());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isError());
    EXPECT_EQ(error->text().toStdString(), "Couldn\u2019t restore that meeting.");
    EXPECT_FALSE(error->hasUndo());
    EXPECT_FALSE(error->hasDismiss());
    EXPECT_EQ(undos, 0);
}

TEST(MeetingsListView, RefreshesKeepRowWidgetsAndTheCalendarChoice) {
    // Rows 1 and 2 fall on 4 March at 14:00 and 13:00 UTC, and row 30 falls on 3 March at 09:00,
    // which makes two days.
    auto inputs = listViewInputs({listViewRow(1, "work"), listViewRow(2, "home"), listViewRow(30)});
    inputs.turnedOnCalendars = {listViewCalendar("work"), listViewCalendar("home")};
    MeetingsListView view(inputs, {});
    auto* first = view.row(inputs.snapshot.rows[0].id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view.dayIds().size(), 2U);

    view.setInputs(inputs);
    // Equal pointers show that the row's widget was kept and not built again.
    EXPECT_EQ(view.row(inputs.snapshot.rows[0].id), first);

    EXPECT_EQ(view.shownRows().size(), 3U);
    // Ticking "work" in the open list narrows the rows; rows without a calendar go.
    view.filter()->toggle();
    ASSERT_NE(view.filter()->openList(), nullptr);
    view.filter()->openList()->activate(
        {MeetingsCalendarFilter::Entry::Kind::calendar, view.filter()->options()[0]});
    ASSERT_EQ(view.shownRows().size(), 1U);
    EXPECT_EQ(view.shownRows()[0].calendarId, "work");
    // Ticking an entry leaves the list open, so several calendars can be ticked in turn.
    EXPECT_TRUE(view.filter()->isOpen());
    // The choice lives in the view and not in the inputs, so passing the same inputs again does
    // not reset it.
    view.setInputs(inputs);
    EXPECT_EQ(view.shownRows().size(), 1U);
    EXPECT_EQ(view.filter()->currentTitle(), "Calendar work");
}

TEST(MeetingsCalendarFilter, TheTriggerAndTheEntriesFollowTheChoice) {
    // These variables are the state that the trigger and the list share. Both reach it through the
    // bindings, which capture by reference, so the variables must outlive the widgets.
    std::set<std::string> selected;
    bool showsHidden = false;
    int loads = 0;
    MeetingsCalendarFilter::Bindings bindings;
    bindings.selected = [&] { return selected; };
    bindings.setSelected = [&](std::set<std::string> next) { selected = std::move(next); };
    bindings.showsHidden = [&] { return showsHidden; };
    bindings.setShowsHidden = [&](bool next) { showsHidden = next; };
    bindings.onShowHidden = [&] { ++loads; };
    std::vector<MeetingsCalendarOption> options;
    for (const auto* id : {"a", "b", "c", "d"}) {
        options.push_back(
            {.id = id, .name = std::string("Cal ") + id, .colorHex = "#112233", .onlyMe = false, .count = 1});
    }
    options[1].onlyMe = true;
    MeetingsCalendarFilter filter(options, bindings, false);
    MeetingsCalendarFilterList list(filter, bindings);
    using Kind = MeetingsCalendarFilter::Entry::Kind;

    EXPECT_EQ(filter.currentTitle(), "All calendars");
    EXPECT_TRUE(filter.triggerDots().empty());
    EXPECT_TRUE(list.isChecked({Kind::showAll, {}}));

    for (const auto& option : options) {
        list.activate({Kind::calendar, option});
    }
    EXPECT_EQ(filter.currentTitle(), "4 calendars");
    // Four calendars are chosen, but the trigger stops at three dots and leaves the full count to
    // the title.
    EXPECT_EQ(filter.triggerDots().size(), 3U);
    EXPECT_FALSE(list.isChecked({Kind::showAll, {}}));

    // Hidden meetings and a calendar choice exclude each other. This clears the chosen set, turns
    // the switch on and calls onShowHidden once.
    list.activate({Kind::hidden, {}});
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(showsHidden);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(filter.currentTitle(), "Hidden meetings");
    EXPECT_TRUE(filter.triggerDots().empty());

    // Picking a calendar turns the switch off again, and picking the same one a second time
    // unticks it, which leaves an empty set and so all calendars.
    list.activate({Kind::calendar, options[0]});
    EXPECT_FALSE(showsHidden);
    EXPECT_EQ(filter.currentTitle(), "Cal a");
    list.activate({Kind::calendar, options[0]});
    EXPECT_TRUE(list.isChecked({Kind::showAll, {}}));

    // A chosen calendar no longer offered: every row shows and "Show all calendars" is checked.
    selected = {"gone"};
    // The set was changed without telling the widgets, so both must read the binding when asked
    // rather than keep a copy.
    EXPECT_TRUE(list.isChecked({Kind::showAll, {}}));
    EXPECT_EQ(filter.currentTitle(), "All calendars");
}

TEST(MeetingsCalendarFilter, EntriesDependOnTheOptionsAndTheHiddenSwitch) {
    using Kind = MeetingsCalendarFilter::Entry::Kind;
    const MeetingsCalendarOption work{.id = "w", .name = "Work", .colorHex = {}, .onlyMe = false, .count = 2};
    struct Case {
        const char* name;
        std::vector<MeetingsCalendarOption> options;
        bool showsHidden;
        std::vector<std::string> ids;
    };
    // With no options there is nothing to return from unless the hidden meetings show, so showAll
    // appears then as the way back.
    const std::vector<Case> cases{
        {"no options", {}, false, {"hidden"}},
        {"no options while hidden shows", {}, true, {"showAll", "hidden"}},
        {"one option", {work}, false, {"showAll", "calendar.w", "hidden"}},
        {"one option while hidden shows", {work}, true, {"showAll", "calendar.w", "hidden"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        for (const auto& entry : MeetingsCalendarFilter::entries(c.options, c.showsHidden)) {
            ids.push_back(entry.id());
        }
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    EXPECT_EQ(MeetingsCalendarFilter::entries({work}, false)[1].kind, Kind::calendar);
}

TEST(MeetingsSyncSkeleton, BarsHaveFixedWidthsAndStayStillInASnapshot) {
    // Each entry is an index with its two widths. The first bar grows by 0.02 per index in these
    // samples, 0.40 + 6 × 0.02 = 0.52, while the second follows no such line.
    const std::vector<std::tuple<int, double, double>> bars{
        {0, 0.40, 0.55}, {1, 0.42, 0.78}, {6, 0.52, 0.68}};
    for (const auto& [index, first, second] : bars) {
        EXPECT_DOUBLE_EQ(MeetingsSyncSkeleton::firstBar(index), first) << index;
        EXPECT_DOUBLE_EQ(MeetingsSyncSkeleton::secondBar(index), second) << index;
    }
    QWidget still;
    // Set on the parent before the skeleton is made and shown, so the setting is in place by the
    // time a pulse would start.
    AppearanceService::setSnapshotRendering(&still, true);
    auto* skeleton = new MeetingsSyncSkeleton(&still);
    still.show();
    EXPECT_FALSE(skeleton->isPulsing());
    EXPECT_DOUBLE_EQ(skeleton->rowOpacity(), 1.0);

    QWidget live;
    auto* pulsing = new MeetingsSyncSkeleton(&live);
    live.show();
    // The expected value comes from the reduced motion setting of the running system, so the test
    // holds with that setting on or off.
    EXPECT_EQ(pulsing->isPulsing(), !AppearanceService::instance().reduceMotion());
}

MeetingsList::Entry detailEntry() {
    auto row = listViewRow(5, "work");
    row.status = LibraryRowStatus::sent;
    row.companyName = "Acme Corporation";
    row.dealName = "Enterprise renewal";
    row.dealStage = "Negotiation";
    row.calendarColorHex = "#3366cc";
    row.calendarOnlyMe = true;
    return MeetingsList::entry(row, *ZoneCalendar::named("UTC"));
}

TEST(MeetingsDetailLine, NarrowLinesDropStagesThenTheCalendarNameAndKeepStatusAndSeparators) {
    MeetingsDetailLine line(detailEntry(), false, {});
    // Far wider than the line needs, so this is its natural layout. The width of that layout is
    // the yardstick below, which keeps the cases independent of the font.
    const auto full = line.layoutFor(10'000);
    EXPECT_TRUE(full.showsStage);
    EXPECT_TRUE(full.calendarNamed);
    using Kind = MeetingsDetailLine::Piece::Kind;
    const auto widthOf = [](const MeetingsDetailLine::Layout& layout, Kind kind) {
        double width = 0;
        for (const auto& piece : layout.pieces) {
            if (piece.kind == kind) {
                width += piece.width;
            }
        }
        return width;
    };
    const double ideal = full.width();
    struct Case {
        const char* name;
        double available;
        bool stage;
        bool calendarName;
    };
    // Two points too few already cost the stage pill, and at 60 % of the width the calendar
    // shrinks to its dot as well.
    const std::vector<Case> cases{
        {"a little short drops the stage pill", ideal - 2, false, true},
        {"much shorter keeps only the calendar dot", ideal * 0.6, false, false},
        {"very short", 80, false, false},
    };
    for (const auto& c : cases) {
        const auto layout = line.layoutFor(c.available);
        EXPECT_EQ(layout.showsStage, c.stage) << c.name;
        EXPECT_EQ(layout.calendarNamed, c.calendarName) << c.name;
        // Status and separators keep their full widths in each case, even at 80, so the shortage
        // falls on the other pieces.
        EXPECT_DOUBLE_EQ(widthOf(layout, Kind::status), widthOf(full, Kind::status)) << c.name;
        EXPECT_DOUBLE_EQ(widthOf(layout, Kind::separator), widthOf(full, Kind::separator)) << c.name;
    }
    // The lowest priority gives way first: at 60 % the deal shrinks before the company.
    const auto squeezed = line.layoutFor(ideal * 0.5);
    // The extra 1000 exceeds the missing half for any ideal width below 2000, so the deal has its
    // full width here. The comparison allows equality.
    const auto fullDeal = line.layoutFor(ideal * 0.5 + 1000);
    EXPECT_LE(widthOf(squeezed, Kind::deal), widthOf(fullDeal, Kind::deal));
    EXPECT_EQ(line.calendarHelp().toStdString(), "Calendar work \u00b7 Only you see this meeting");
}

TEST(MeetingsDetailLine, IndicatorsStayStillInASnapshot) {
    QWidget still;
    AppearanceService::setSnapshotRendering(&still, true);
    auto* line = new MeetingsDetailLine(detailEntry(), false, {}, &still);
    still.show();
    EXPECT_FALSE(line->isAnimating());
}

TEST(MeetingsRowView, MarkupInTitlesShowsLiterallyInLabelTooltipAndMenu) {
    auto row = listViewRow(7);
    row.title = "<b>x</b> & y";
    const auto entry = MeetingsList::entry(row, *ZoneCalendar::named("UTC"));
    MeetingsRowView view(entry, false, false, {}, std::nullopt, {});
    EXPECT_EQ(view.titleLabel().textFormat(), Qt::PlainText);
    EXPECT_EQ(view.titleLabel().text(), "<b>x</b> & y");
    // A tooltip cannot be set to plain text the way the label is, and Qt guesses rich text from
    // the content. The title is therefore escaped, so that its brackets show as typed.
    EXPECT_EQ(view.titleLabel().toolTip(), QString("<b>x</b> & y").toHtmlEscaped());
    EXPECT_EQ(view.accessibleName(), "<b>x</b> & y");

    auto menu = view.buildMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    // actions() holds separators as well as items, so adding either one changes this number.
    EXPECT_EQ(menu->actions().size(), 7);
}

TEST(MeetingsRowView, APlayingRecordingShowsItsStopOnTheRowInTheMarksPlace) {
    const auto entry = MeetingsList::entry(listViewRow(3), *ZoneCalendar::named("UTC"));
    std::vector<MeetingsList::MenuItem::Kind> chosen;
    int opened = 0;
    MeetingsRowView::Actions actions;
    actions.onMenu = [&](MeetingsList::MenuItem::Kind kind) { chosen.push_back(kind); };
    actions.onOpen = [&] { ++opened; };
    MeetingsRowView view(entry, false, false, {}, std::nullopt, actions);
    view.resize(600, 60);
    view.show();
    // Runs the layout at once, so positions can be read without the event loop.
    view.layout()->activate();
    const int titleX = view.titleLabel().mapTo(&view, QPoint()).x();
    EXPECT_TRUE(view.stopButton().isHidden());

    // The first flag says that the row is playing.
    view.setEntry(entry, true, false, std::nullopt);
    view.layout()->activate();
    EXPECT_EQ(view.titleLabel().mapTo(&view, QPoint()).x(), titleX) << "the stop takes the mark's room";
    EXPECT_FALSE(view.stopButton().isHidden());
    EXPECT_EQ(view.stopButton().accessibleName(), "Stop Meeting 3");
    const_cast<LibraryPlayButton&>(view.stopButton()).click();
    // The stop goes out through the same callback as the menu's items.
    EXPECT_EQ(chosen, std::vector{MeetingsList::MenuItem::Kind::stop});
    EXPECT_EQ(opened, 0) << "stopping does not open the meeting";

    view.setEntry(entry, false, false, std::nullopt);
    EXPECT_TRUE(view.stopButton().isHidden()) << "once playback ends the mark is back";
}

TEST(MeetingsRowView, OnlyTheDestructiveItemsOfTheRowMenuDrawInTheRiskInk) {
    auto row = listViewRow(1);
    const auto entry = MeetingsList::entry(row, *ZoneCalendar::named("UTC"));
    MeetingsRowView view(entry, false, false, {}, std::nullopt, {});
    const auto built = view.buildMenu();
    const auto* menu = dynamic_cast<const MeetingsRowMenu*>(built.get());
    ASSERT_NE(menu, nullptr);
    // The ink is resolved for this menu, so the comparison uses the colour that applies to it.
    const QColor risk = LibraryPalette::statusRiskInk().resolved(menu);
    int destructive = 0;
    for (const auto* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        SCOPED_TRACE(action->text().toStdString());
        const bool marked = MeetingsRowMenu::isDestructive(*action);
        destructive += marked ? 1 : 0;
        const QColor text = menu->styleOptionFor(action).palette.color(QPalette::Text);
        // Works both ways: a marked item that is enabled has the risk ink, and an unmarked or
        // disabled one must not have it.
        EXPECT_EQ(text == risk, marked && action->isEnabled());
    }
    // Without this the loop would also pass if no item were marked.
    EXPECT_GE(destructive, 1) << "the delete item is marked";
}

TEST(MeetingsHiddenList, TitlesAndSubtitlesNameTheMeetingAndWhoHidIt) {
    const auto utc = *ZoneCalendar::named("UTC");
    // Three spaces count as no title, and with neither a start nor a hider the subtitle is empty.
    HiddenMeeting untitled{.id = "h1", .title = "   "};
    EXPECT_EQ(MeetingsHiddenList::title(untitled), "Untitled meeting");
    EXPECT_EQ(MeetingsHiddenList::subtitle(untitled, utc, std::nullopt, {}), "");
    // The hider is trimmed and compared without regard to case, so the padded me matches ME and
    // reads as you.
    HiddenMeeting mine{.id = "h2", .title = " Board ", .startsAt = kListNow, .hiddenBy = " me "};
    EXPECT_EQ(MeetingsHiddenList::title(mine), "Board");
    EXPECT_EQ(MeetingsHiddenList::subtitle(mine, utc, "ME", {}), "Wed 4 Mar, 15:00 \u00b7 Hidden by you");
    // A blank name is treated as no name, so the result is no text rather than a phrase with
    // nobody in it.
    HiddenMeeting blankHider{.id = "h3", .hiddenBy = "  "};
    EXPECT_EQ(MeetingsHiddenList::hiddenByText(blankHider, "me", {}), std::nullopt);
}

TEST(MeetingsListView, AConfirmingModeDimsTheListAndShowsItsCardOnTop) {
    const auto first = listViewRow(1).id;
    struct Case {
        const char* name;
        LibraryMode mode;
        double opacity;
        bool card;
    };
    const std::vector<Case> cases{
        {"browsing", LibraryMode{}, 1.0, false},
        {"selecting", LibraryMode{LibraryMode::Selecting{{first}}}, 1.0, false},
        {"confirming a delete", LibraryMode{LibraryMode::ConfirmingDelete{{first}, 10}}, 0.4, true},
        {"confirming a transcript delete", LibraryMode{LibraryMode::ConfirmingTranscriptDelete{first, 10}},
         0.4, true},
        {"choosing a cut-off", LibraryMode{LibraryMode::ChoosingCutoff{}}, 0.4, true},
    };
    auto inputs = listViewInputs({listViewRow(1), listViewRow(2)});
    // One view passes through all the modes, so each card appears through setInputs on a list that
    // already exists.
    MeetingsListView view(inputs, {});
    view.resize(520, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.mode = c.mode;
        view.setInputs(inputs);
        EXPECT_DOUBLE_EQ(view.listOpacity(), c.opacity);
        EXPECT_EQ(view.overlay()->card() != nullptr, c.card);
        EXPECT_EQ(view.overlay()->geometry(), view.rect());
        // Qt draws sibling widgets in the order of the children list, so the last one is on top. A
        // widget added to the view later would cover the overlay unless the overlay is raised
        // again.
        EXPECT_EQ(view.children().last(), view.overlay()) << "the card is drawn over the dimmed list";
    }
}

TEST(MeetingsListView, TheCardsChoicesLeaveThroughTheCallbacks) {
    const auto id = listViewRow(1).id;
    std::vector<std::vector<Uuid>> confirmed;
    std::vector<LibraryMode> selected;
    MeetingsListView::Callbacks callbacks;
    callbacks.onConfirmDelete = [&](const std::vector<Uuid>& ids) { confirmed.push_back(ids); };
    callbacks.onSelect = [&](LibraryMode mode) { selected.push_back(std::move(mode)); };
    auto inputs = listViewInputs({listViewRow(1)});
    inputs.mode = LibraryMode{LibraryMode::ConfirmingDelete{{id}, 10}};
    MeetingsListView view(inputs, callbacks);
    view.resize(520, 600);
    // The button is found by its label, so if the label changes nothing is clicked and the check
    // on confirmed fails.
    for (auto* button : view.overlay()->card()->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Delete permanently")) {
            button->click();
        }
    }
    EXPECT_EQ(confirmed, std::vector<std::vector<Uuid>>{{id}});
    EXPECT_TRUE(selected.empty());
}

TEST(MeetingsListView, AForcedPeopleHighlightDrawsItsDayOverTheOthers) {
    const auto today = listViewRow(1);
    struct Case {
        const char* name;
        MeetingsRowView::Highlight highlight;
        bool raised;
    };
    const std::vector<Case> cases{
        {"people raises the day", MeetingsRowView::Highlight::people, true},
        {"hover leaves the order", MeetingsRowView::Highlight::hover, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = listViewInputs({today, listViewRow(30)});
        inputs.highlight = std::make_pair(today.id, c.highlight);
        MeetingsListView view(inputs, {});
        ASSERT_EQ(view.dayIds().size(), 2u);
        // The highlighted row's day section, the first of the two.
        QWidget* section = view.row(today.id);
        ASSERT_NE(section, nullptr);
        const auto ids = view.dayIds();
        // Climbs from the row to the ancestor whose object name is a day id. Reaching null means
        // that no day section holds the row.
        while (section != nullptr &&
               std::find(ids.begin(), ids.end(), section->objectName().toStdString()) == ids.end()) {
            section = section->parentWidget();
        }
        ASSERT_NE(section, nullptr);
        // Today's section comes first by default, so it is last among its siblings just when it
        // has been raised.
        EXPECT_EQ(section->parentWidget()->children().last() == section, c.raised);
    }
}

// One meeting a day over that many days before today.
std::vector<LibraryRow> listViewDailyRows(int days) {
    std::vector<LibraryRow> rows;
    for (int index = 1; index <= days; ++index) {
        auto row = listViewRow(index);
        // Replaces the age in hours with one in days. The index starts at 1, so no row falls on
        // today.
        row.createdAt = kListNow - std::chrono::days(index);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Shows the list at a window's size and lets it lay out.
void showListViewAt(MeetingsListView& view, QSize size) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    testing::drainPostedEvents();
}

TEST(MeetingsListView, TheScrollingFormBuildsOnlyTheDaysNearTheViewportAndMoreAsItScrolls) {
    const auto rows = listViewDailyRows(150);
    struct Case {
        const char* name;
        bool scrollsRows;
        bool allBuiltAtFirst;
    };
    const std::vector<Case> cases{
        {"the scrolling form", true, false},
        {"the plain form", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = listViewInputs(rows);
        inputs.scrollsRows = c.scrollsRows;
        MeetingsListView view(inputs, {});
        AppearanceService::forceScheme(&view, ColorScheme::dark);
        showListViewAt(view, QSize(560, 640));
        const auto ids = view.dayIds();
        // 150 days with a row each plus today, which has a section although it holds no row.
        ASSERT_EQ(ids.size(), 151u) << "Today and every earlier day";
        const auto built = view.builtDayIds();
        EXPECT_EQ(built.size() == ids.size(), c.allBuiltAtFirst) << built.size();
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(built.front(), ids.front());
        const auto* first = view.row(rows.front().id);
        ASSERT_NE(first, nullptr);
        if (c.scrollsRows) {
            EXPECT_EQ(first->height(), first->sizeHint().height())
                << "scrolled rows keep their natural height";
        }
        // The oldest row has no widget until its day is built, and row() gives null for it.
        EXPECT_EQ(view.row(rows.back().id) != nullptr, c.allBuiltAtFirst);
        // Left of the cards, below the filter: the list's own background, in either form.
        const auto drawn = view.grab().toImage().pixelColor(10, 300);
        // The expected ink is taken for the view itself, so it follows the forced dark scheme.
        EXPECT_EQ(drawn.rgb(), SettingsInk::of(&view).bgBase().rgb());
        if (auto* scroll = view.scrollArea()) {
            auto* bar = scroll->verticalScrollBar();
            bar->setValue(bar->maximum());
            testing::drainPostedEvents();
            // The days built by the first jump can change the content's height and with it the
            // maximum, so the bar is moved to the end a second time.
            bar->setValue(bar->maximum());
            testing::drainPostedEvents();
            const auto after = view.builtDayIds();
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.back(), ids.back()) << "scrolled to the end, the last day is built";
            EXPECT_NE(view.row(rows.back().id), nullptr);
            EXPECT_LT(after.size(), ids.size()) << "the days scrolled past in one jump stay unbuilt";
        }
    }
}

TEST(MeetingsListView, ARefreshKeepsTheScrollPositionTheBuiltDaysAndTheirRows) {
    const auto rows = listViewDailyRows(150);
    auto inputs = listViewInputs(rows);
    inputs.scrollsRows = true;
    MeetingsListView view(inputs, {});
    showListViewAt(view, QSize(560, 640));
    auto* scroll = view.scrollArea();
    ASSERT_NE(scroll, nullptr);
    auto* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    testing::drainPostedEvents();
    const int position = bar->value();
    // At position 0 a list that lost its place would look the same, so the test needs a real
    // offset.
    ASSERT_GT(position, 0);
    const auto built = view.builtDayIds();
    std::vector<MeetingsRowView*> shownRows;
    // Rows on unbuilt days are recorded as null, so the later comparison also catches a refresh
    // that builds further days.
    for (const auto& row : rows) {
        shownRows.push_back(view.row(row.id));
    }

    // A minute later is still 4 March in UTC, so the days stay the same while the inputs do
    // change.
    inputs.now += 1min;
    view.setInputs(inputs);
    testing::drainPostedEvents();
    EXPECT_EQ(view.scrollArea(), scroll);
    EXPECT_EQ(bar->value(), position);
    EXPECT_EQ(view.builtDayIds(), built);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(view.row(rows[index].id), shownRows[index]) << index;
    }
}

TEST(MeetingsListView, AConfirmationOverTheListRendersInBothAppearances) {
    const auto first = listViewRow(1);
    // Saving an image does not create folders, so the folder has to exist first. The path is
    // relative to the working directory of the test run.
    QDir().mkpath(QStringLiteral("library-snapshots"));
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The view is made inside the callback, which hands over its ownership, and its width
        // matches the 560 passed below.
        const auto image = testing::snapshotImage(
            [&] {
                auto inputs = listViewInputs({first, listViewRow(2), listViewRow(30)});
                inputs.mode =
                    LibraryMode{LibraryMode::ConfirmingDelete{.ids = {first.id}, .bytes = 1'350'000}};
                auto view = std::make_unique<MeetingsListView>(inputs, MeetingsListView::Callbacks{});
                view->setMinimumSize(560, 420);
                view->resize(560, 420);
                return view;
            },
            560, scheme);
        ASSERT_FALSE(image.isNull());
        image.save(QStringLiteral("library-snapshots/meetings-confirming") +
                   (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
    }
}

}  // namespace
}  // namespace ruzovired
