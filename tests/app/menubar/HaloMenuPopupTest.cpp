/*
 * Drives the menu's popup as a widget: it builds one from fixed inputs, sends it key, pointer and
 * focus events, and checks which callbacks ran, what is highlighted, which levels stay open and
 * what was drawn. The callbacks append to a list local to the test, so a wrong, missing or doubled
 * call fails the same comparison. A popup that was shown deletes itself after closing, but only
 * through a posted event, so those tests close it and then flush the deferred deletions. A popup
 * that was not shown is deleted by its test or its owner.
 */
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include "app/cards/CardRendering.h"
#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenuClickCatcher.h"
#include "menubar/HaloMenuNextView.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/HaloMenuRowView.h"
#include "menubar/HaloMenuStatusView.h"
#include "menubar/MenuBarIcon.h"
#include "menubar/RecordNowHotKey.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// The instant at which the inputs below are measured. The next meeting's start and its text "10:25
// AM" are both written to agree with it.
const HaloMenuClock::Instant popupNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h;

// 65 seconds elapsed at popupNow, so the clock starts out at 1:05 and a running one is counted on
// from there.
HaloMenuStatus::Inputs popupRecording(bool paused) {
    HaloMenuStatus::Inputs inputs;
    inputs.state = MenuBarState::recording;
    inputs.isPaired = true;
    inputs.isPaused = paused;
    inputs.elapsedSeconds = 65;
    inputs.recordingTitle = "Weekly sync";
    inputs.now = popupNow;
    return inputs;
}

// Filled in by hand, without the sorting code, so these tests depend only on the popup. The ids
// differ, which lets a callback show which meeting was chosen; the title is a parameter for tests
// that need a long or awkward one.
HaloMenuMeetings::Sections popupSections(std::string title) {
    HaloMenuMeetings::Sections sections;
    sections.next = HaloMenuMeetings::Next{{.id = "m-2", .title = std::move(title), .offersRecord = true},
                                           popupNow + 25min,
                                           "10:25 AM \u00b7 Zoom",
                                           {}};
    sections.today = {{.id = "m-3",
                       .title = "Design review",
                       .subtitle = "1:00 \u2013 2:00 PM",
                       .badge = "Will record",
                       .offersRecord = true},
                      {.id = "m-4",
                       .title = "Skipped standup",
                       .subtitle = "3:00 PM",
                       .badge = "Skipped",
                       .isSkipped = true,
                       .offersRecord = true}};
    sections.tomorrow = {
        {.id = "m-5", .title = "Planning", .subtitle = "9:00 \u2013 9:30 AM", .offersRecord = true}};
    return sections;
}

// Leaves out the notice and the test-build line. A test that passes no actions looks only at
// highlighting, layout or drawing.
HaloMenu popupMenu(HaloMenuStatus::Inputs inputs, HaloMenuMeetings::Sections sections,
                   HaloMenuActions actions = {}) {
    return HaloMenu::menu(RuzoviredIdentity{"Ada Lovelace", "ada@example.com", std::nullopt}, "Acme",
                          std::move(actions), std::nullopt, std::move(inputs), HaloMenuClock{popupNow, true},
                          std::move(sections), false);
}

TEST(HaloMenuPopup, APausedRecordingsClockStaysWhileTheNextCardCountsOn) {
    auto now = popupNow;
    // The clock is a function reading the local now, so the test moves time by changing that
    // variable and calling tick() itself, with no waiting.
    auto* popup = new HaloMenuPopup(popupMenu(popupRecording(true), popupSections("Standup")), nullptr,
                                    [&] { return now; });
    ASSERT_NE(popup->statusView(), nullptr);
    ASSERT_NE(popup->nextView(), nullptr);
    // Ticks even though the recording is paused, because the next meeting's countdown still has to
    // move.
    EXPECT_TRUE(popup->clockTicking());
    EXPECT_EQ(popup->statusView()->clockText(), "Weekly sync \u00b7 1:05");
    EXPECT_EQ(popup->nextView()->startsText(), "Starts in 25m");
    now += 5min;
    popup->tick();
    EXPECT_EQ(popup->statusView()->clockText(), "Weekly sync \u00b7 1:05");
    EXPECT_EQ(popup->nextView()->startsText(), "Starts in 20m");
    delete popup;

    // The inputs were measured at popupNow and now is already five minutes later, so 65s plus 300s
    // gives 6:05.
    auto* running = new HaloMenuPopup(popupMenu(popupRecording(false), {}), nullptr, [&] { return now; });
    running->tick();
    EXPECT_EQ(running->statusView()->clockText(), "Weekly sync \u00b7 6:05");
    delete running;
}

TEST(HaloMenuPopup, TheClockLineReadsTheTimeSinceItsStart) {
    HaloMenuStatus status;
    // No start time has been set yet, so there is no line at all, rather than one reading 0:00.
    EXPECT_FALSE(HaloMenuStatusView::clockLine(status, popupNow).has_value());
    struct Case {
        std::chrono::seconds elapsed;
        std::optional<std::string> title;
        std::string line;
    };
    // An empty title counts like a missing one and leaves no stray dot before the time. 3725s is
    // 1h 2m 5s, so the minutes gain a leading zero once hours show. A start 30s in the future is
    // held at 0:00 instead of going negative.
    const std::vector<Case> cases{{65s, "T", "T \u00b7 1:05"},
                                  {65s, "", "1:05"},
                                  {3725s, std::nullopt, "1:02:05"},
                                  {-30s, "T", "T \u00b7 0:00"}};
    for (const auto& c : cases) {
        status.clockStartedAt = popupNow - c.elapsed;
        status.recordingTitle = c.title;
        EXPECT_EQ(HaloMenuStatusView::clockLine(status, popupNow), c.line) << c.elapsed.count();
    }
}

TEST(HaloMenuPopup, ALongRecordingTitleGivesWayAndTheElapsedTimeAlwaysShows) {
    // The same font goes to the fitting and to the metrics that check it; with two different ones
    // the width check would mean nothing.
    const QFont font = KitFonts::font(12);
    const QFontMetrics metrics(font);
    const std::string longTitle = "Quarterly planning with the whole customer success organisation";
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::string line;
        int width;
        QString shown;
    };
    const std::string longLine = longTitle + " \u00b7 1:05:09";
    // An empty expected text marks the case where the cut point depends on the installed font.
    // There the test pins only the two ends: the title's beginning, and the ellipsis followed by
    // the full time.
    const std::vector<Case> cases{
        {"a line that fits shows whole", "Weekly sync", "Weekly sync \u00b7 1:05", 400,
         QString::fromUtf8("Weekly sync \u00b7 1:05")},
        {"a time alone that fits", std::nullopt, "1:05", 400, QStringLiteral("1:05")},
        {"a long title is cut before the time", longTitle, longLine, 200, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown =
            HaloMenuStatusView::fittedClockLine(QString::fromStdString(c.line), c.title, font, c.width);
        // Holds for every case, including the ones that fit without a cut.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\u2026 \u00b7 1:05:09"))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Quarterly"))) << shown.toStdString();
        }
    }
}

TEST(HaloMenuPopup, ChoosingARowClosesThePopupFirstAndFiresItsOneAction) {
    std::vector<std::string> calls;
    HaloMenuActions actions;
    actions.onQuit = [&] { calls.push_back("quit"); };
    actions.onRecordChosenMeeting = [&](const std::string& id) { calls.push_back("record " + id); };
    // A QPointer turns null once the popup is destroyed, which is how the last line can tell
    // deletion from mere hiding.
    QPointer<HaloMenuPopup> popup =
        new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("Standup"), actions), nullptr, {});
    // Has to be set before popUp: Qt then treats the widget as shown, so isVisible() works,
    // without putting a window on the screen.
    popup->setAttribute(Qt::WA_DontShowOnScreen);
    popup->popUp(QPoint(10, 10), std::nullopt);
    const auto rows = popup->rowViews();
    const auto quit =
        std::find_if(rows.begin(), rows.end(), [](auto* row) { return row->item().key == "quit"; });
    ASSERT_NE(quit, rows.end());
    popup->activate((*quit)->item());
    EXPECT_EQ(calls, std::vector<std::string>{"quit"});
    EXPECT_FALSE(popup->isVisible());
    // No event loop runs in a test, so the deletion the popup posted for itself happens only when
    // it is flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull()) << "a closed menu is deleted";
}

TEST(HaloMenuPopup, ShortcutsAndTheArrowKeysActWhileItIsOpen) {
    struct Case {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        std::vector<std::string> calls;
    };
    // The menu is that of a running recording, so the first row that acts is the one that stops
    // it; the entries above it are passed over. Up with nothing highlighted goes straight to the
    // last row.
    const std::vector<Case> cases{
        {"the record-now chord", {{Qt::Key_R, Qt::ControlModifier | Qt::AltModifier}}, {"recordNow"}},
        {"settings", {{Qt::Key_Comma, Qt::ControlModifier}}, {"settings"}},
        {"down to the first row that acts, then return",
         {{Qt::Key_Down, {}}, {Qt::Key_Return, {}}},
         {"stop"}},
        {"up wraps to the last row", {{Qt::Key_Up, {}}, {Qt::Key_Return, {}}}, {"quit"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        HaloMenuActions actions;
        actions.onRecordNow = [&] { calls.push_back("recordNow"); };
        actions.onOpenSettings = [&] { calls.push_back("settings"); };
        actions.onStopRecording = [&] { calls.push_back("stop"); };
        actions.onQuit = [&] { calls.push_back("quit"); };
        auto* popup = new HaloMenuPopup(popupMenu(popupRecording(false), {}, actions), nullptr, {});
        popup->setAttribute(Qt::WA_DontShowOnScreen);
        popup->popUp(QPoint(10, 10), std::nullopt);
        // Sent straight to the popup, so the outcome does not depend on which window holds the
        // keyboard.
        for (const auto& [key, modifiers] : c.keys) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(popup, &press);
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        // The raw pointer still holds even where the key has closed the menu already, because
        // deletion waits for the flush below.
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The entry of an open popup whose title (or, when the title is empty, key) is given.
const HaloMenuItem& popupEntry(const HaloMenuPopup& popup, const std::string& titleOrKey) {
    const auto& items = popup.items();
    // Either field may match and the first entry in menu order wins: "Today" is found by its
    // title, "status" and "next" by their keys.
    const auto found = std::find_if(items.begin(), items.end(), [&](const HaloMenuItem& item) {
        return item.title == titleOrKey || item.key == titleOrKey;
    });
    EXPECT_NE(found, items.end()) << titleOrKey;
    // EXPECT_NE records the failure but does not stop the test, so the first entry is returned to
    // avoid dereferencing end(). The reference points into the popup's own list and is good only
    // while that popup lives.
    return found == items.end() ? items.front() : *found;
}

// The point is in the popup's own coordinates, and the global one is worked out from it.
void popupPointer(HaloMenuPopup& popup, QEvent::Type type, QPoint at) {
    const bool button = type != QEvent::MouseMove;
    // Qt separates the button that caused an event from the buttons held after it: a press has the
    // left one in both, a release only in the first, and a move in neither.
    QMouseEvent event(type, QPointF(at), QPointF(popup.mapToGlobal(at)),
                      button ? Qt::LeftButton : Qt::NoButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &event);
}

// Moves there first, as a real pointer would, so the entry is already highlighted when the press
// arrives.
void popupClick(HaloMenuPopup& popup, const HaloMenuItem& item) {
    const QPoint at = popup.entryRect(item).center();
    popupPointer(popup, QEvent::MouseMove, at);
    popupPointer(popup, QEvent::MouseButtonPress, at);
    popupPointer(popup, QEvent::MouseButtonRelease, at);
}

TEST(HaloMenuPopup, AClickActsOnTheEntryUnderThePointerOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> clicks;
        std::vector<std::string> calls;
        bool staysOpen;
    };
    const std::vector<Case> cases{
        {"a fixed row fires its action", {"Quit"}, {"quit"}, false},
        {"a section header does nothing", {"Today"}, {}, true},
        {"the status block does nothing", {"status"}, {}, true},
        {"a meeting opens its submenu, whose entry fires",
         {"Design review", "Record now"},
         {"record m-3"},
         false},
        {"the next meeting's card opens its submenu", {"next", "Record now"}, {"record m-2"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        HaloMenuActions actions;
        actions.onQuit = [&] { calls.push_back("quit"); };
        actions.onRecordChosenMeeting = [&](const std::string& id) { calls.push_back("record " + id); };
        QPointer<HaloMenuPopup> popup = new HaloMenuPopup(
            popupMenu(popupRecording(false), popupSections("Standup"), actions), nullptr, {});
        popup->setAttribute(Qt::WA_DontShowOnScreen);
        popup->popUp(QPoint(10, 10), std::nullopt);
        // Walks down the levels: each click goes to the level the previous one opened. For "Design
        // review" and then "Record now", the second title is looked up in the submenu and so fires
        // for m-3.
        HaloMenuPopup* level = popup;
        for (const auto& click : c.clicks) {
            ASSERT_NE(level, nullptr) << c.name;
            // Kept apart from level, which is reassigned below. The popup can still be asked for
            // its submenu after a click that closed it, as it is not deleted before the flush.
            HaloMenuPopup* current = level;
            popupClick(*current, popupEntry(*current, click));
            level = current->openSubmenu();
            if (level)
                level->setAttribute(Qt::WA_DontShowOnScreen);
        }
        EXPECT_EQ(calls, c.calls) << c.name;
        // A popup that is gone counts as closed, hence the null check before isVisible().
        EXPECT_EQ(popup && popup->isVisible(), c.staysOpen) << c.name;
        if (popup)
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(HaloMenuPopup, ThePointerHighlightsOnlyEntriesThatActAndOpensTheirSubmenus) {
    struct Case {
        const char* name;
        std::vector<std::string> hovers;
        std::optional<std::string> highlighted;
        bool submenuOpen;
    };
    // An entry that does nothing clears the highlight left by a plain row, as "Today" does after
    // "Quit". While a submenu is open, though, crossing the status block leaves both the submenu
    // and its meeting lit.
    const std::vector<Case> cases{
        {"a fixed row", {"Quit"}, "Quit", false},
        {"a section header", {"Quit", "Today"}, std::nullopt, false},
        {"a meeting with a submenu", {"Design review"}, "Design review", true},
        {"the next meeting's card", {"next"}, "Standup", true},
        {"leaving a meeting for a row closes its submenu", {"Design review", "Quit"}, "Quit", false},
        {"the status block keeps an open submenu", {"Planning", "status"}, "Planning", true},
    };
    for (const auto& c : cases) {
        auto* popup =
            new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("Standup")), nullptr, {});
        popup->setAttribute(Qt::WA_DontShowOnScreen);
        popup->popUp(QPoint(10, 10), std::nullopt);
        // Only moves are sent, so a submenu that opens here has opened by hovering and not by a
        // click.
        for (const auto& hover : c.hovers)
            popupPointer(*popup, QEvent::MouseMove, popup->entryRect(popupEntry(*popup, hover)).center());
        // Null when nothing is highlighted, which maps to the nullopt of the section header case.
        const auto* lit = popup->highlightedItem();
        EXPECT_EQ(lit ? std::optional(lit->title) : std::nullopt, c.highlighted) << c.name;
        EXPECT_EQ(popup->openSubmenu() != nullptr, c.submenuOpen) << c.name;
        // The popup's accessible name follows the highlight, so a screen reader can announce the
        // current row.
        if (lit) {
            EXPECT_EQ(popup->accessibleName().toStdString(), lit->title) << c.name;
        }
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Gives the keyboard focus to the window as the desktop does, and lets the application hear it.
void focusOn(QWindow* window) {
    // Activation is only a request to the window system; the focus change arrives as an event,
    // which the next line lets in.
    window->requestActivate();
    QCoreApplication::processEvents();
}

// Under XWayland a click on the desktop or the panel never reaches the popup's pointer grab: the
// focus leaving the menu's windows is all the application hears of it.
TEST(HaloMenuPopup, AMenuThatHeldTheFocusClosesWhenTheFocusGoesElsewhere) {
    struct Case {
        const char* name;
        bool focusedFirst;
        bool intoSubmenu;
        bool closed;
    };
    const std::vector<Case> cases{
        {"the focus goes to another window", true, false, true},
        {"the focus goes into its submenu", true, true, false},
    };
    // A real window for the focus to go to. The popups of this test are shown for real as well,
    // since a window that is not on the screen could not take the focus.
    QWindow elsewhere;
    elsewhere.resize(40, 40);
    elsewhere.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same place, with the focus outside the menu.
        focusOn(&elsewhere);
        QPointer<HaloMenuPopup> popup =
            new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("Standup")), nullptr, {});
        int dismissals = 0;
        QObject::connect(popup, &HaloMenuPopup::dismissed, [&] { ++dismissals; });
        popup->popUp(QPoint(10, 10), std::nullopt);
        if (c.focusedFirst) {
            // The menu must have held the focus before it can lose it; the assertion below stops
            // the test if the platform did not grant it.
            focusOn(popup->windowHandle());
            ASSERT_EQ(QGuiApplication::focusWindow(), popup->windowHandle());
        }
        if (c.intoSubmenu) {
            popupPointer(*popup, QEvent::MouseMove,
                         popup->entryRect(popupEntry(*popup, "Design review")).center());
            ASSERT_TRUE(popup->openSubmenu());
            // The focus leaves the first level's window here too, but stays within the menu, so
            // nothing may close.
            focusOn(popup->openSubmenu()->windowHandle());
        } else {
            focusOn(&elsewhere);
        }
        EXPECT_EQ(!popup->isVisible(), c.closed);
        EXPECT_EQ(dismissals, c.closed ? 1 : 0);
        if (popup)
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull());
    }
}

// Under XWayland a click on the panel, the bare desktop or another program's window never reaches
// the menu's pointer grab, and on GNOME moves no focus: a caught menu spreads a catcher under its
// first level, and a click outside every level, on the catcher or handed by the grab to the open
// level, closes them all as a dismissal. A grabbed menu closes them all too, but only at the
// release, which would otherwise reach the tray's icon under the pointer and open the menu again.
TEST(HaloMenuPopup, AClickOutsideEveryLevelClosesThemAll) {
    using Outside = HaloMenuPopup::OutsideClicks;
    // Where the press lands. The first two lie outside the menu and differ in who receives the
    // event: the catcher, or the open submenu through its grab.
    enum class Press { onCatcher, outsideEveryLevel, onFirstLevel };
    struct Case {
        const char* name;
        Outside outside;
        Press press;
        // Read between press and release, while closed is read after both. The two differ only for
        // a grabbed menu clicked outside, which closes at the release.
        bool closedByThePress;
        bool closed;
        int dismissals;
    };
    const std::vector<Case> cases{
        {"a click on the catcher", Outside::caught, Press::onCatcher, true, true, 1},
        {"a click the grab hands to the submenu, outside every level", Outside::caught,
         Press::outsideEveryLevel, true, true, 1},
        {"a click on the first level beside its submenu", Outside::caught, Press::onFirstLevel, false, false,
         0},
        {"a grabbed menu, a click outside every level", Outside::grabbed, Press::outsideEveryLevel, false,
         true, 1},
        {"a grabbed menu, a click on the first level beside its submenu", Outside::grabbed,
         Press::onFirstLevel, false, false, 0},
    };
    // The union of all screens, because a catcher covering just the menu's own screen would miss
    // clicks on the others.
    QRect everyScreen;
    for (const QScreen* screen : QGuiApplication::screens())
        everyScreen |= screen->geometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<HaloMenuPopup> popup =
            new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("Standup")), nullptr, {});
        int dismissals = 0;
        QObject::connect(popup, &HaloMenuPopup::dismissed, [&] { ++dismissals; });
        popup->popUp(QPoint(10, 10), std::nullopt, c.outside);
        const QPointer<HaloMenuClickCatcher> catcher = popup->clickCatcher();
        // Only a caught menu has a catcher; for a grabbed one the pointer stays null and the
        // checks on it below are passed over.
        ASSERT_EQ(catcher != nullptr, c.outside == Outside::caught);
        if (catcher) {
            EXPECT_TRUE(catcher->isVisible());
            EXPECT_EQ(catcher->geometry(), everyScreen);
        }
        // Hovering a meeting opens its submenu, so every case starts with two levels open.
        popupPointer(*popup, QEvent::MouseMove,
                     popup->entryRect(popupEntry(*popup, "Design review")).center());
        const QPointer<HaloMenuPopup> submenu = popup->openSubmenu();
        ASSERT_TRUE(submenu);

        // Right of and below the rectangle that holds both levels, so it is in neither: a corner
        // at (600, 500) gives (640, 540).
        const QPoint outside = popup->geometry().united(submenu->geometry()).bottomRight() + QPoint(40, 40);
        // Near the top left corner of the first level, within its first entry, and so a point the
        // submenu does not contain.
        const QPoint onFirstLevel = popup->mapToGlobal(QPoint(8, 8));
        // The grab hands the open level both halves of a click it does not fall on.
        const auto handed = [&](QEvent::Type type, QPoint at) {
            // The submenu may be gone by the time the release is sent, so it is checked on each
            // call. The global point is turned into the submenu's coordinates, where it lies
            // outside its bounds.
            if (submenu)
                popupPointer(*submenu, type, submenu->mapFromGlobal(at));
        };
        switch (c.press) {
            case Press::onCatcher: {
                // Sent to the catcher directly and with no release to follow, as the press alone
                // has to close the menu.
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(catcher->mapFromGlobal(outside)),
                                  QPointF(outside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(catcher, &press);
                break;
            }
            case Press::outsideEveryLevel:
                handed(QEvent::MouseButtonPress, outside);
                break;
            case Press::onFirstLevel:
                handed(QEvent::MouseButtonPress, onFirstLevel);
                break;
        }
        EXPECT_EQ(!popup->isVisible(), c.closedByThePress);
        if (c.press != Press::onCatcher)
            handed(QEvent::MouseButtonRelease, c.press == Press::outsideEveryLevel ? outside : onFirstLevel);
        EXPECT_EQ(!popup->isVisible(), c.closed);
        // A click on the first level is also outside the submenu, so the submenu closes while the
        // first level stays.
        EXPECT_FALSE(submenu && submenu->isVisible()) << "the open level closes in every case";
        EXPECT_EQ(dismissals, c.dismissals);
        if (catcher)
            EXPECT_EQ(catcher->isVisible(), !c.closed) << "the catcher goes with the menu";
        if (popup)
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull());
        // The catcher is a window of its own, and one left behind would go on covering every
        // screen.
        EXPECT_TRUE(catcher.isNull());
    }
}

TEST(HaloMenuPopup, EntriesAreLaidOutInMenuOrderWithoutGaps) {
    auto* popup = new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("Standup")), nullptr, {});
    // The first entry starts 5 pixels down, and the size hint at the end expects the same margin
    // below the last one.
    int bottom = 5;
    for (const auto& item : popup->items()) {
        const QRect area = popup->entryRect(item);
        EXPECT_EQ(area.top(), bottom) << item.title;
        EXPECT_EQ(area.width(), 300) << item.title;
        EXPECT_GT(area.height(), 0) << item.title;
        // QRect::bottom() is the last row inside the rectangle, hence the 1: an entry at top 5
        // with height 36 has bottom 40, and the next starts at 41.
        bottom = area.bottom() + 1;
    }
    EXPECT_EQ(popup->sizeHint(), QSize(300, bottom + 5));
    delete popup;
}

// The part of `area` drawn in another colour than its lower right corner's.
QRect inkWithin(const QImage& image, const QRect& area) {
    // The corner pixel has to be blank, as everything is compared with it. An area of one colour
    // gives an empty rectangle.
    const QRgb background = image.pixel(area.bottomRight());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Where the record-now chord cannot be grabbed, the row's note says why: it must read whole.
TEST(HaloMenuPopup, ARowsNoteShowsWholeWrappingAcrossTheMenu) {
    HaloMenuStatus::Inputs idle;
    idle.isPaired = true;
    idle.now = popupNow;
    // Has to be the font the row draws its note in, since the expected height and the reference
    // drawing below are both made with it.
    const QFont noteFont = KitFonts::monospacedDigits(11);
    struct Case {
        const char* name;
        std::string note;
    };
    const std::vector<Case> cases{
        {"a short note", "Ctrl+Alt+R"},
        {"the chord's note", std::string(RecordNowHotKey::unavailableNote)},
        {"a note of several lines",
         "Ctrl+Alt+R works only while this menu is open, because this desktop keeps keyboard shortcuts "
         "to itself; set one in the desktop's keyboard settings to start a recording from anywhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloMenu menu = popupMenu(idle, {});
        // Set before the popup is built, so the row is laid out with the note in place.
        menu.recordNowNote = c.note;
        auto popup = std::make_unique<HaloMenuPopup>(menu, nullptr, HaloMenuPopup::Clock{});
        const auto rows = popup->rowViews();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [](auto* view) { return view->item().key == "recordNow"; });
        ASSERT_NE(row, rows.end());
        // Wraps at 272 pixels, the menu's 300 less 14 on each side. The height of 1 << 20 is a
        // bound no note reaches, so the width alone decides the number of lines.
        const QRect wrapped = QFontMetrics(noteFont).boundingRect(
            QRect(0, 0, 272, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(c.note));
        const QRect area = popup->entryRect((*row)->item());
        // 18 pixels are taken by the title's line, and the whole wrapped note has to fit below it.
        EXPECT_GE(area.height(), 18 + wrapped.height()) << "every line is inside the row";
        if (wrapped.height() <= QFontMetrics(noteFont).lineSpacing())
            EXPECT_EQ(area.height(), 36) << "a one-line note keeps the row's usual height";
        // Below the title's line the row draws the note alone: as much ink as the whole text.
        QImage whole(272, wrapped.height() + 4, QImage::Format_ARGB32);
        whole.fill(Qt::white);
        QPainter painter(&whole);
        painter.setFont(noteFont);
        painter.drawText(whole.rect(), Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(c.note));
        painter.end();
        const QRect expected = inkWithin(whole, whole.rect());
        // Crops to the note: 14 in from the left, 23 down to leave out the title, and 10 off the
        // right, which is 4 pixels past the wrap width, so text running too far would be seen.
        const QRect ink = inkWithin(popup->grab().toImage(), area.adjusted(14, 23, -10, 0));
        EXPECT_NEAR(ink.width(), expected.width(), 2) << "not cut short on the right";
        // Taking off the row's top and the title's 18 pixels puts the ink in the reference
        // drawing's coordinates. The tolerance allows for small differences in placing, not for a
        // lost line.
        EXPECT_NEAR(ink.bottom() - area.top() - 18, expected.bottom(), 4) << "not cut short at the bottom";
    }
}

TEST(HaloMenuPopup, OtherPeoplesTextShowsLiterally) {
    auto* popup =
        new HaloMenuPopup(popupMenu(popupRecording(false), popupSections("<b>x</b> & y")), nullptr, {});
    bool found = false;
    // The title must arrive exactly as written, with the tags neither interpreted nor escaped and
    // the ampersand not taken as a mnemonic.
    for (const auto& item : popup->items())
        found = found || item.title == "<b>x</b> & y";
    EXPECT_TRUE(found);
    delete popup;
}

// Renders the popup in both schemes to PNG files for a person to look at, and checks it drew.
TEST(HaloMenuPopup, RendersEachSceneInBothSchemes) {
    struct Scene {
        const char* name;
        // A function and not a finished menu, because each scene is rendered once per scheme and
        // every popup takes a fresh one.
        std::function<HaloMenu()> menu;
    };
    HaloMenuStatus::Inputs signedOut;
    signedOut.now = popupNow;
    // Fills in failed and queued uploads, a health reason and an error together, so one picture
    // shows the status block at its fullest.
    HaloMenuStatus::Inputs idle;
    idle.isPaired = true;
    idle.now = popupNow;
    idle.pendingUploads.queued = 2;
    idle.pendingUploads.failed = 1;
    idle.reasons = {HealthReason::notificationPermissionMissing};
    idle.lastError = "Could not reach Orvik: the connection timed out.";
    const std::vector<Scene> scenes{
        {"status-menu-recording", [] { return popupMenu(popupRecording(false), popupSections("Standup")); }},
        {"status-menu-signed-out", [&] { return popupMenu(signedOut, {}); }},
        {"status-menu-record-now-note",
         [&] {
             auto menu = popupMenu(idle, {});
             menu.recordNowNote = std::string(RecordNowHotKey::unavailableNote);
             return menu;
         }},
        {"status-menu-idle",
         [&] { return popupMenu(idle, popupSections("Customer call with a rather long title")); }},
    };
    for (const auto& scene : scenes) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const auto render = renderCard(
                scene.name,
                [&] {
                    return std::unique_ptr<QWidget>(new HaloMenuPopup(scene.menu(), nullptr, {}, nullptr));
                },
                300, scheme);
            EXPECT_FALSE(render.image.isNull()) << scene.name;
        }
    }
    // The keyboard's highlight is drawn as the accent fill behind the row.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Set inside the function passed to renderCard, which builds the popup, and read after the
        // render returns.
        QRect lit;
        const auto render = renderCard(
            "status-menu-highlighted",
            [&] {
                auto popup = std::make_unique<HaloMenuPopup>(popupMenu(popupRecording(false), {}), nullptr,
                                                             HaloMenuPopup::Clock{});
                // A key press highlights the first row that acts without the popup being shown, so
                // highlightedItem() is not null on the next line but one.
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(popup.get(), &down);
                lit = popup->entryRect(*popup->highlightedItem());
                return std::unique_ptr<QWidget>(std::move(popup));
            },
            300, scheme);
        ASSERT_FALSE(render.image.isNull());
        // The image is drawn at twice the size, so a row centred at y 50 is read at pixel (16,
        // 100). At x 8 the point lies left of the row's text and shows the fill alone.
        EXPECT_EQ(render.image.pixel(QPoint(8, lit.center().y()) * 2),
                  LibraryPalette::accent().resolved(scheme).rgb());
    }
    const auto folder = std::filesystem::current_path() / "card-snapshots";
    std::filesystem::create_directories(folder);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // One 64-pixel cell for each of the five states drawn below; another state needs a wider
        // strip or its icon falls outside.
        QImage strip(5 * 64, 64, QImage::Format_ARGB32_Premultiplied);
        strip.fill(scheme == ColorScheme::light ? QColor(235, 235, 235) : QColor(40, 40, 40));
        QPainter painter(&strip);
        int x = 0;
        for (const auto state : {MenuBarState::idle, MenuBarState::armed, MenuBarState::recording,
                                 MenuBarState::problem, MenuBarState::killSwitch}) {
            painter.drawImage(QPointF(x + 8, 4), MenuBarIcon::render(state, 18, 2, scheme));
            x += 64;
        }
        // The painter has to let go of the image before it is saved, and before it goes out of
        // scope.
        painter.end();
        strip.save(QString::fromStdString(
            (folder / (scheme == ColorScheme::light ? "tray-icons-light.png" : "tray-icons-dark.png"))
                .string()));
    }
}

}  // namespace
}  // namespace ruzovired::testing
