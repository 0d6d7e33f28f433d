/*
 * Drives the library host window in both of its styles, the recordings list and the meetings list,
 * over a real store, with doubles standing in for the browser, the clipboard and the meeting
 * hider. A typical test records a meeting, builds a window from the fixture's factory, loads it by
 * reload() or show(), acts on a child view and reads the outcome from the model, the view's inputs
 * or the doubles. Hides, restores and the first load after show() may finish later, so tests wait
 * for them with waitUntil before asserting. The model's callbacks reach back into the fixture,
 * which therefore has to outlive the window.
 */
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

#include "app/library/LibraryOverStore.h"
#include "appearance/AppearanceService.h"
#include "chrome/PaletteLabel.h"
#include "common/EventLoopWait.h"
#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/list/LibraryView.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsCalendarFilterList.h"
#include "library/meetings/MeetingsHiddenList.h"
#include "library/meetings/MeetingsHideBanner.h"
#include "library/meetings/MeetingsListView.h"
#include "library/model/LibraryWindowModel.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "library/window/LibraryWindow.h"
#include "meetings/doubles/RecordingMeetingHider.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "support/doubles/HeldSleeper.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// A host over a model on a real store; the factory counts how often it is asked.
class LibraryWindowTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    // The closures capture the fixture itself, not copies of its fields, so a test can change
    // folder or read opened and copied at any time and the model sees the same objects. What
    // matters is the moment the model asks, not the moment factory() is called.
    LibraryWindow::ModelFactory factory() {
        return [this] {
            ++made;
            LibraryWindowModel::Dependencies deps;
            deps.resolveFolder = [this] { return folder; };
            deps.openStore = [this](const std::filesystem::path& at) {
                // Any path but root fails the way a missing folder would; the text thrown here
                // comes back as the tail of the window's error line.
                if (at != root) {
                    throw std::runtime_error("no such folder");
                }
                return testing::libraryOverStore(at, store, players);
            };
            deps.refreshSleeper = sleeper;
            // Nothing is opened. The failure callback is kept so that a test can decide whether,
            // and when, the browser turns out not to have opened.
            deps.openInOrvik = [this](const std::string& meetingId,
                                      std::function<void(const std::string&)> notOpened) {
                opened.push_back(meetingId);
                notOpeners.push_back(std::move(notOpened));
            };
            deps.copyText = [this](const std::string& text) { copied.push_back(text); };
            deps.meetingHider = [this] { return std::static_pointer_cast<const MeetingHiding>(hider); };
            // Matches the hiddenBy of one entry in the hidden-meetings test, which is how that
            // entry comes to read "Hidden by you".
            deps.selfUserId = [] { return std::optional<std::string>("u-self"); };
            // The model's present is a day after the fixture's clock, so a meeting recorded at
            // clock lies in the past.
            deps.now = [this] { return clock + 24h; };
            // A fixed zone keeps day boundaries the same on whatever machine runs the tests.
            deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
            return std::make_unique<LibraryWindowModel>(std::move(deps));
        };
    }

    // Goes up when the factory runs, not when factory() hands it out, so it tells how many models
    // a window has asked for.
    int made = 0;
    // Starts as the one path openStore accepts. The base fixture is constructed before these
    // members, so root is already set here.
    std::filesystem::path folder = root;
    std::shared_ptr<HeldSleeper> sleeper = std::make_shared<HeldSleeper>();
    std::shared_ptr<ScriptedRecordingAudioPlayerFactory> players =
        std::make_shared<ScriptedRecordingAudioPlayerFactory>();
    // Filled together with notOpeners: the callback at an index belongs to the meeting id at the
    // same index.
    std::vector<std::string> opened;
    std::vector<std::function<void(const std::string&)>> notOpeners;
    std::vector<std::string> copied;
    std::shared_ptr<RecordingMeetingHider> hider = std::make_shared<RecordingMeetingHider>();
};

// Triggers the row's menu item of that title (an accessory may follow it); false when the menu has
// none enabled.
bool triggerRowMenuItem(MeetingsRowView& row, const QString& title) {
    const auto menu = row.buildMenu();
    for (auto* action : menu->actions()) {
        // A disabled match does not end the search, and the first enabled one wins. Pass enough of
        // the title to tell it from items that begin alike.
        if (action->text().startsWith(title) && action->isEnabled()) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Sends a release without a press before it, which is enough for a widget that acts on release.
// The point is in the banner's own coordinates, and sendEvent delivers at once, so the banner has
// handled the click when this returns.
void clickBannerAt(QWidget& banner, QPointF at) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, banner.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&banner, &release);
}

// Varies just the id and the visible flag, the two values the calendar test depends on.
VisibleCalendar hostCalendar(const std::string& id, bool visible) {
    return {.id = id,
            .name = "Calendar " + id,
            .colorHex = "#3366cc",
            .visible = visible,
            .sharing = CalendarSharing::team};
}

TEST_F(LibraryWindowTest, ComingOnScreenReloadsAndRefreshesAndLeavingStopsBoth) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    // With true as the second argument the window reads nothing while it is being built; loading
    // waits for show() or an explicit reload(). The error line test passes false and gets its load
    // without either.
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    // Lets show() and hide() deliver their usual events without putting a real window on the
    // screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_NE(window.libraryView(), nullptr);
    EXPECT_TRUE(window.libraryView()->inputs().snapshot.isEmpty()) << "nothing is read before the host shows";

    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return window.model().isAutoRefreshing(); }));
    ASSERT_EQ(window.libraryView()->rowViews().size(), 1u);
    EXPECT_EQ(window.libraryView()->inputs().snapshot.rows[0].title, "Weekly sync");
    EXPECT_TRUE(window.errorLine()->parentWidget()->isHidden());
    window.model().play(id);
    ASSERT_EQ(window.model().playingId(), id);

    // Both checks follow without a wait, so hiding has to stop playback and refreshing before
    // hide() returns.
    window.hide();
    EXPECT_EQ(window.model().playingId(), std::nullopt);
    EXPECT_FALSE(window.model().isAutoRefreshing());

    // A second show must start refreshing again on the same model; made stays at 1 because the
    // factory is not run again.
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return window.model().isAutoRefreshing(); }));
    window.hide();
    EXPECT_EQ(made, 1) << "the model is made once for the host's life";
}

TEST_F(LibraryWindowTest, TheModelsErrorLineShowsAboveTheList) {
    // Must be set before the window is built, because the load happens in the constructor here and
    // would otherwise find root.
    folder = temp / "elsewhere";
    LibraryWindow window(factory(), false, LibraryWindow::Style::library);
    // The line's parent is what gets hidden and shown. isHidden() is asked because the window is
    // never shown, so isVisible() would be false whether or not there was an error.
    EXPECT_FALSE(window.errorLine()->parentWidget()->isHidden());
    EXPECT_EQ(window.errorLine()->text(),
              QStringLiteral("Could not open the recording store: no such folder"));
    EXPECT_TRUE(window.libraryView()->inputs().snapshot.isEmpty());
}

TEST_F(LibraryWindowTest, TheListFollowsTheModelsModeAndWritesItBack) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    window.model().reload();
    // Checks both directions: the model's mode makes the bulk bar appear, then a toggle in the
    // list turns Selecting with no ids into Selecting with this one id in the model.
    window.model().setMode(LibraryMode{LibraryMode::Selecting{}});
    EXPECT_FALSE(window.libraryView()->bulkBar()->isHidden());
    window.libraryView()->toggle(id);
    EXPECT_EQ(window.model().mode(), (LibraryMode{LibraryMode::Selecting{{id}}}));
    EXPECT_FALSE(window.libraryView()->inputs().showsMeetingsFooter);
}

TEST_F(LibraryWindowTest, TheCardsOwnButtonsCloseItThroughTheModel) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    window.model().reload();
    // The cases share one window and one row, so their order matters: the two cancels leave the
    // row in place, and the delete, which takes it away, has to come last.
    const struct {
        const char* name;
        LibraryMode mode;
        QString button;
        std::size_t rowsAfter;
    } cases[] = {
        {"cancel a transcript delete", LibraryMode{LibraryMode::ConfirmingTranscriptDelete{id, 10}}, "Cancel",
         1},
        {"cancel a cut-off", LibraryMode{LibraryMode::ChoosingCutoff{}}, "Cancel", 1},
        {"confirm a delete", LibraryMode{LibraryMode::ConfirmingDelete{{id}, 10}}, "Delete permanently", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.model().setMode(c.mode);
        auto* card = window.libraryView()->overlay()->card();
        ASSERT_NE(card, nullptr);
        QAbstractButton* pressed = nullptr;
        // Buttons are found by their exact text, so rewording a card makes the pressed check fail
        // rather than clicking something else.
        for (auto* button : card->findChildren<QAbstractButton*>()) {
            if (button->text() == c.button) {
                pressed = button;
            }
        }
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        // Lets events posted by the click run before the mode, the overlay and the rows are read.
        testing::drainPostedEvents();
        EXPECT_EQ(window.model().mode(), LibraryMode{});
        EXPECT_EQ(window.libraryView()->overlay()->card(), nullptr);
        EXPECT_EQ(window.libraryView()->rowViews().size(), c.rowsAfter);
    }
}

TEST_F(LibraryWindowTest, RenderedToAnImageTheRowsDoNotScroll) {
    record("evt-1", "Weekly sync", clock);
    QWidget frame;
    // The flag goes on the parent before the window is built beneath it, so the list can already
    // find it when it works out its inputs. The frame owns the window and deletes it, which is why
    // there is a bare new.
    AppearanceService::setSnapshotRendering(&frame, true);
    auto* window = new LibraryWindow(factory(), true, LibraryWindow::Style::library, &frame);
    window->model().reload();
    EXPECT_FALSE(window->libraryView()->inputs().scrollsRows);
}

TEST_F(LibraryWindowTest, TheMeetingsStyleBuildsNoRecordingsList) {
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList);
    // libraryView() is null in this style, so callers must check it or go through
    // meetingsListView().
    EXPECT_EQ(window.libraryView(), nullptr);
    EXPECT_EQ(window.style(), LibraryWindow::Style::meetingsList);
}

TEST_F(LibraryWindowTest, WithoutSourcesTheMeetingsListHasAnAnsweringFeedAndNoCalendars) {
    record("evt-1", "Weekly sync", clock);
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList);
    auto* list = window.meetingsListView();
    ASSERT_NE(list, nullptr);
    window.model().reload();
    EXPECT_EQ(list->inputs().snapshot.rows.size(), 1u);
    // Without a feed monitor the list is told that the feed has been polled and is online. That is
    // what lets the phase be normal; a monitor that has not answered yet gives firstSync, as the
    // next test shows.
    EXPECT_EQ(list->inputs().feed, (MeetingsFeedState{.everPolled = true, .isOffline = false}));
    EXPECT_TRUE(list->inputs().turnedOnCalendars.empty());
    EXPECT_EQ(list->phase().kind, MeetingsList::Phase::Kind::normal);
}

TEST_F(LibraryWindowTest, TheMeetingsListRebuildsAtOnceWhenTheFeedOrTheCalendarsChange) {
    record("evt-1", "Weekly sync", clock);
    // The window gets bare pointers to feed and calendars. Declared before it, they are destroyed
    // after it.
    MeetingsFeedMonitor feed;
    VisibleCalendarsModel calendars(VisibleCalendarsState{}, std::nullopt);
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList,
                         {.feed = &feed, .visibleCalendars = &calendars});
    auto* list = window.meetingsListView();
    ASSERT_NE(list, nullptr);
    window.model().reload();
    // The recording is already loaded, yet the phase is firstSync: a row in the store does not
    // make up for a feed that has never been polled.
    EXPECT_EQ(list->phase().kind, MeetingsList::Phase::Kind::firstSync) << "the feed has not answered yet";

    // No wait follows the state changes in this test, so the list has to rebuild inside setState
    // itself.
    feed.setState({.everPolled = true, .isOffline = true});
    EXPECT_EQ(list->inputs().feed, feed.state());
    EXPECT_EQ(list->phase().kind, MeetingsList::Phase::Kind::offline);

    // Two calendars are known but b is not visible, so one is passed on; turning b on below makes
    // it two.
    calendars.setState(VisibleCalendarsState::listOf({hostCalendar("a", true), hostCalendar("b", false)}));
    ASSERT_EQ(list->inputs().turnedOnCalendars.size(), 1u);
    EXPECT_EQ(list->inputs().turnedOnCalendars[0].id, "a");
    calendars.setState(VisibleCalendarsState::listOf({hostCalendar("a", true), hostCalendar("b", true)}));
    EXPECT_EQ(list->inputs().turnedOnCalendars.size(), 2u);
}

TEST_F(LibraryWindowTest, TheMeetingsListsConfirmationCardDeletesThroughTheModel) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList);
    auto* list = window.meetingsListView();
    window.model().reload();
    auto* row = list->row(id);
    ASSERT_NE(row, nullptr);
    list->resize(520, 600);
    ASSERT_TRUE(triggerRowMenuItem(*row, QStringLiteral("Delete recording\u2026")));
    // The list is dimmed to 0.4 while the card is up and must be back at 1.0 once the card has
    // closed.
    EXPECT_DOUBLE_EQ(list->listOpacity(), 0.4);
    ASSERT_NE(list->overlay()->card(), nullptr);
    for (auto* button : list->overlay()->card()->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Delete permanently")) {
            button->click();
            // Stops at the first match, since the click may already have taken down the card whose
            // buttons are being walked. Were there no such button, the mode and row checks below
            // would fail.
            break;
        }
    }
    testing::drainPostedEvents();
    EXPECT_EQ(window.model().mode(), LibraryMode{});
    EXPECT_DOUBLE_EQ(list->listOpacity(), 1.0);
    EXPECT_TRUE(list->inputs().snapshot.rows.empty());
}

TEST_F(LibraryWindowTest, TheRowMenuOpensAndHidesThroughTheModelAndTheBannerUndoesOrDismisses) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    // Ties the recording to the meeting id that "Open in Orvik" passes on. Hiding goes by the
    // event id evt-1 instead, as the calls expected in the hidden-meetings test show.
    store->bindAuthorization(id, "auth-1", "meeting-42", std::nullopt);
    QWidget frame;
    AppearanceService::setSnapshotRendering(&frame, true);
    auto* window = new LibraryWindow(factory(), true, LibraryWindow::Style::meetingsList, &frame);
    auto* list = window->meetingsListView();
    window->model().reload();
    ASSERT_NE(list->row(id), nullptr);

    ASSERT_TRUE(triggerRowMenuItem(*list->row(id), QStringLiteral("Open in Orvik")));
    EXPECT_EQ(opened, std::vector<std::string>{"meeting-42"});
    // isVisibleTo(window) asks whether the line would show if the window did; the frame is never
    // shown, so plain isVisible() could not tell the two states apart.
    EXPECT_FALSE(window->errorLine()->isVisibleTo(window)) << "nothing to say while the browser may open";
    ASSERT_EQ(notOpeners.size(), 1u);
    // Acts out the browser failing to open: the model then copies the address for the user and
    // says so in the error line.
    notOpeners[0]("https://app.example/meetings/meeting-42");
    EXPECT_EQ(copied, std::vector<std::string>{"https://app.example/meetings/meeting-42"});
    EXPECT_TRUE(window->errorLine()->isVisibleTo(window));
    EXPECT_EQ(window->errorLine()->text().toStdString(), LibraryWindowModel::browserDidNotOpen);

    // Undo comes first because it brings back the row that the dismiss case needs for its own
    // hide.
    const struct {
        const char* name;
        bool undo;
        std::size_t rowsAfter;
    } cases[] = {
        {"undo brings the row back", true, 1},
        {"dismiss keeps the row hidden", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(list->row(id), nullptr);
        ASSERT_TRUE(triggerRowMenuItem(*list->row(id), QStringLiteral("Hide from Orvik")));
        ASSERT_TRUE(testing::waitUntil([&] { return list->inputs().hideNotice.has_value(); }));
        EXPECT_TRUE(list->inputs().snapshot.rows.empty()) << "a hidden meeting leaves the list";
        auto* banner = dynamic_cast<MeetingsHideBanner*>(list->hideBanner());
        ASSERT_NE(banner, nullptr);
        // The banner has no laid-out size while the frame is unshown, and the button rectangles
        // are read from it next. expandedTo takes the larger value per side, so a hint of 300 by
        // 40 would become 400 by 40.
        banner->resize(banner->sizeHint().expandedTo(QSize(400, 0)));
        clickBannerAt(*banner, (c.undo ? banner->undoRect() : banner->dismissRect()).center());
        ASSERT_TRUE(testing::waitUntil([&] { return !list->inputs().hideNotice.has_value(); }));
        EXPECT_EQ(list->inputs().snapshot.rows.size(), c.rowsAfter);
    }
    // Hide and restore from the undo case plus the hide from the dismiss case make three;
    // dismissing asks the hider for nothing.
    EXPECT_EQ(hider->calls().size(), 3u) << "two hides and one restore";
}

// Opens the list's calendar filter and does what a click on its entry of that kind does.
void chooseFilterEntry(MeetingsListView& list, MeetingsCalendarFilter::Entry::Kind kind) {
    auto* filter = list.filter();
    // toggle() would close a filter that is already open, so it is called just for a closed one.
    if (!filter->isOpen()) {
        filter->toggle();
    }
    auto* entries = filter->openList();
    ASSERT_NE(entries, nullptr);
    for (const auto& entry : entries->entries()) {
        if (entry.kind == kind) {
            entries->activate(entry);
            // Leaves at once, as activating an entry may change or close the list being walked.
            return;
        }
    }
    // FAIL, like ASSERT, ends this helper but not the test that called it; the caller goes on to
    // its own checks.
    FAIL() << "the filter offers no such entry";
}

// The texts of the hidden list's rows and their Restore buttons, in order.
struct HiddenListShown {
    QStringList texts;
    std::vector<QAbstractButton*> restores;
};

HiddenListShown hiddenListShown(const MeetingsListView& list) {
    HiddenListShown shown;
    const auto* hidden = dynamic_cast<const MeetingsHiddenList*>(list.contentWidget());
    // Any other content, such as the days, gives an empty result, so a count of zero can also mean
    // that the hidden list is not on show.
    if (hidden == nullptr) {
        return shown;
    }
    for (const auto* label : hidden->findChildren<PaletteLabel*>()) {
        shown.texts << label->text();
    }
    // Takes every button under the list for a Restore button. Another kind of button in a row
    // would upset the counts and the meaning of restores[0].
    for (auto* button : hidden->findChildren<QAbstractButton*>()) {
        shown.restores.push_back(button);
    }
    return shown;
}

TEST_F(LibraryWindowTest, TheHiddenMeetingsLoadThroughTheHostAndARestoreBringsItsRowBack) {
    using Operation = RecordingMeetingHider::Call::Operation;
    const auto id = record("evt-1", "Weekly sync", clock).id;
    store->bindAuthorization(id, "auth-1", "meeting-42", std::nullopt);
    // The hide is answered with srv-7, the id of the first listed meeting below. That link lets
    // restoring srv-7 bring back the row recorded as evt-1; srv-9 was hidden by someone else and
    // has no row here.
    hider->answerHideWith({.meetingId = "srv-7"});
    hider->answerListWith({{.id = "srv-7", .title = "Weekly sync", .hiddenBy = "u-self"},
                           {.id = "srv-9", .title = "Board review", .hiddenBy = "u-2"}});
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList);
    auto* list = window.meetingsListView();
    window.model().reload();
    ASSERT_NE(list->row(id), nullptr);
    ASSERT_TRUE(triggerRowMenuItem(*list->row(id), QStringLiteral("Hide from Orvik")));
    ASSERT_TRUE(testing::waitUntil([&] { return list->inputs().hideNotice.has_value(); }));
    ASSERT_TRUE(list->inputs().snapshot.rows.empty());

    chooseFilterEntry(*list, MeetingsCalendarFilter::Entry::Kind::hidden);
    EXPECT_EQ(list->content(), MeetingsListView::Content::hidden);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return list->inputs().hiddenMeetings.kind == MeetingHideModel::HiddenState::Kind::list; }));
    // Holds bare pointers into the present list, so it is good until the list is rebuilt; after
    // the restore the widgets are collected afresh.
    auto shown = hiddenListShown(*list);
    ASSERT_EQ(shown.restores.size(), 2u);
    EXPECT_TRUE(shown.texts.contains(QStringLiteral("Weekly sync")));
    EXPECT_TRUE(shown.texts.contains(QStringLiteral("Hidden by you")))
        << shown.texts.join(u'|').toStdString();
    EXPECT_TRUE(shown.texts.contains(QStringLiteral("Hidden by a teammate")));

    // The first button belongs to srv-7, following the order in which the hider listed the
    // meetings.
    shown.restores[0]->click();
    ASSERT_TRUE(testing::waitUntil([&] { return list->inputs().hiddenMeetings.meetings.size() == 1u; }));
    EXPECT_EQ(list->inputs().hiddenMeetings.meetings[0].id, "srv-9");
    EXPECT_EQ(hiddenListShown(*list).restores.size(), 1u) << "the restored meeting leaves the hidden list";
    EXPECT_EQ(list->content(), MeetingsListView::Content::hidden) << "the hidden list stays until left";
    ASSERT_EQ(list->inputs().snapshot.rows.size(), 1u) << "a meeting this host hid comes back";

    chooseFilterEntry(*list, MeetingsCalendarFilter::Entry::Kind::showAll);
    EXPECT_EQ(list->content(), MeetingsListView::Content::days);
    EXPECT_NE(list->row(id), nullptr);
    // A hide sends the event id and a restore the server's id. hiddenMeetings appears once: the
    // restored meeting is dropped from the list already held, without loading it again.
    const std::vector<RecordingMeetingHider::Call> expected{
        {Operation::hide, "evt-1"}, {Operation::hiddenMeetings, ""}, {Operation::restore, "srv-7"}};
    EXPECT_EQ(hider->calls(), expected);
}

}  // namespace
}  // namespace ruzovired
