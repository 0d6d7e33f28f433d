/*
 * Builds the meeting card as a real widget and checks what it paints, which parts it shows and
 * which answer each click fires. A test takes the data from meeting(), wraps it with content(),
 * changes the fields it is about and passes it to card(), which sets the value together with
 * answers that count into fired. Time is in the test's hands: the card reads world.now unless its
 * value carries a fixed instant, and its timers run when the test fires them. Tests that never
 * show the view ask isVisibleTo, which tells whether a part would appear if its parent did.
 */
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidgetAction>

#include "app/cards/CardRendering.h"
#include "app/cards/CardTestEnvironment.h"
#include "common/EventLoopWait.h"
#include "common/MaskedPanelPixels.h"
#include "common/ScopedHourCycle.h"
#include "halo/cards/meeting/HaloBriefDwell.h"
#include "halo/cards/meeting/HaloCardCloseButton.h"
#include "halo/cards/meeting/HaloFaceButton.h"
#include "halo/cards/meeting/HaloMeetingBrief.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
#include "halo/cards/meeting/HaloMeetingConsentFace.h"
#include "halo/cards/meeting/HaloMeetingCountdownFace.h"
#include "halo/cards/meeting/HaloMeetingMetaLine.h"
#include "halo/cards/meeting/HaloMeetingSplitButton.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloOpenChip.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/window/HaloPanel.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Card = HaloMeetingCardView;

// GoogleTest builds the fixture anew for each test, so counts and timers start empty. world must
// stay declared before start, whose initialiser reads world.now. start is worked out once, so a
// test can move the clock afterwards and the meeting stays where it was.
struct MeetingCardViewTest : ::testing::Test {
    testing::CardTestEnvironment world;
    Card::Instant start = world.now + 30min;  // 13:30 UTC
    // Looking up a missing name with [] adds it with a zero. A test that compares the whole map
    // must therefore do so before reading single entries.
    std::map<std::string, int> fired;

    // The callbacks hold the fixture, not the card, so they may still be called after the card is
    // gone. They keep the name as a bare pointer, which is fine for string literals but not for a
    // temporary string.
    HaloAnswers countingAnswers() {
        HaloAnswers answers;
        const auto count = [this](const char* name) { return [this, name] { ++fired[name]; }; };
        answers.onPrimary = count("primary");
        answers.onSkip = count("skip");
        answers.onRecordOnly = count("record only");
        answers.onOpenOrvik = count("open orvik");
        answers.onNotificationSettings = count("notification settings");
        answers.onDismiss = count("dismiss");
        answers.onConsentRecord = count("consent record");
        answers.onConsentSkip = count("consent skip");
        answers.onOpenChecklist = count("checklist");
        answers.onOpenInOrvik = count("open in orvik");
        answers.onLayoutChange = count("layout");
        return answers;
    }

    // A meeting with its optional parts filled in: a link but no call joined, so the button offers
    // to join, and a stored brief with an open count, a calendar name and a path for its foot.
    // Tests reach the other cases by taking fields away.
    HaloNudge meeting() {
        HaloNudge nudge;
        nudge.meetingExternalId = "m-1";
        nudge.title = "Pricing review with Acme";
        nudge.startsAt = start;
        nudge.endsAt = start + 1h;
        nudge.calendarColorHex = "#1A73E8";
        nudge.hasJoinLink = true;
        nudge.provider = ConferencingPlatform::zoom;
        nudge.lastTimeBrief = "Last time: **pricing** and the renewal date.";
        nudge.calendarName = "Work";
        nudge.openPath = "/m/1";
        nudge.openCount = 2;
        return nudge;
    }

    // The value's now is left unset, which makes the card follow world.now and tick while shown. A
    // test that sets it gets a still card.
    HaloMeetingCardContent content(HaloNudge nudge) {
        HaloMeetingCardContent value{.calendar = *ZoneCalendar::named("UTC")};
        value.nudge = std::move(nudge);
        return value;
    }

    // The view is returned hidden and without a parent; the caller owns it and shows it if the
    // test needs real visibility.
    std::unique_ptr<Card> card(HaloMeetingCardContent value) {
        auto view = std::make_unique<Card>(world.environment());
        view->setValue(std::move(value), countingAnswers());
        return view;
    }

    // The scheduler of the card's time line (the second timer it asked for).
    ManualHaloDelayScheduler& metaTimer() { return *world.timers.at(world.timers.size() - 1); }
    // Counting from the end makes both accessors name the timers of the card built last, which
    // matters in tests that build several. Building another card therefore changes which timer
    // they return.
    ManualHaloDelayScheduler& dwellTimer() { return *world.timers.at(world.timers.size() - 2); }
};

// The same bytes twice means that nothing in a card depends on the real clock, on a running
// animation or on what an earlier render left behind.
TEST_F(MeetingCardViewTest, EachPhaseRendersInLightAndDarkToTheSameBytesTwice) {
    auto pendingBrief = content(meeting());
    pendingBrief.now = start - 45s;
    // The two force flags stand in for the dwell timer and the pointer, so a still image can show
    // the open brief and the close button.
    pendingBrief.forceBrief = true;
    pendingBrief.forceHover = true;
    // Filled with attendees, a platform, a workspace, an identity and a refusal, so that the
    // render covers the optional lines of the face as well. The countdown below carries the same
    // consent.
    HaloConsent consent;
    consent.attendees = std::vector<RuzoviredMeeting::Attendee>{{"a@x.io", "Ann"}, {"b@x.io", "Bo"}};
    consent.joinedOn = ConferencingPlatform::zoom;
    consent.workspaceName = "Acme";
    consent.identity = RuzoviredIdentity{"Ada Lovelace", "ada@acme.io", std::nullopt};
    consent.refusal = "Recording is off for this workspace.";
    auto consentCard = content(meeting());
    consentCard.now = start - 2min;
    consentCard.phase = consent;
    auto countdownCard = content(meeting());
    countdownCard.now = start;
    countdownCard.phase = HaloCountdown{consent, 3, start - 5s};
    auto offer = content(Card::offCalendarNudge(ConferencingPlatform::zoom));
    offer.offCalendar = true;
    auto firstMeeting = content(meeting());
    // The stored brief is dropped so that the first-meeting sentence is what the brief has to
    // show.
    firstMeeting.nudge.lastTimeBrief.reset();
    firstMeeting.nudge.isFirstMeeting = true;
    firstMeeting.nudge.attendees = std::vector<RuzoviredMeeting::Attendee>{{"n@x.io", "Nia Park"}};
    firstMeeting.nudge.companyName = "Acme";
    firstMeeting.forceBrief = true;
    firstMeeting.now = start - 6min;
    auto loading = content(meeting());
    loading.briefLoading = true;
    loading.now = start - 6min;
    const std::vector<std::pair<std::string, HaloMeetingCardContent>> phases{
        {"meeting-brief", pendingBrief},      {"meeting-consent", consentCard},
        {"meeting-countdown", countdownCard}, {"meeting-call-offer", offer},
        {"meeting-first", firstMeeting},      {"meeting-loading", loading}};
    for (const auto& [name, value] : phases) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            // renderCard gets a factory rather than a widget, so each of the two renders starts
            // from a new card with its own copy of the value.
            const auto make = [this, value = value] { return card(value); };
            const auto first = testing::renderCard(name, make, Card::kWidth, scheme);
            const auto second = testing::renderCard(name, make, Card::kWidth, scheme);
            // Stops the test here, since the checks below read pixels from the image.
            ASSERT_FALSE(first.image.isNull()) << name;
            EXPECT_EQ(first.png, second.png) << name << ": the same value renders the same bytes";
            // The image has two pixels for each pixel of the card, which is why the sample
            // positions below are doubled.
            EXPECT_EQ(first.image.width(), 2 * Card::kWidth) << name;
            const auto panel = scheme == ColorScheme::light ? LibraryPalette::panelSurface().light()
                                                            : LibraryPalette::panelSurface().dark();
            // The point lies 200 across and 3 down inside the card, past a margin of 16 at the
            // side and 8 at the top: image pixel (432, 22). It is close to the top edge, clear of
            // the card's contents. A difference of 3 is allowed for.
            EXPECT_TRUE(testing::near(first.image.pixelColor(2 * (16 + 200), 2 * (8 + 3)), panel, 3))
                << name << ": the card's surface inside its margin";
        }
    }
}

// Without a compositor the panel is cut to the card's rounded shape, and the X server shows the
// window's pixels as they are: one the mask lets through that the card left partly transparent
// shows the window's black as a dark fringe on the card's rounded edge.
TEST_F(MeetingCardViewTest, WithoutACompositorEveryPixelThePanelsMaskLetsThroughIsPaintedOpaque) {
    HaloPanel panel(false, [] { return false; });
    panel.setContent(card(content(meeting())));
    // The frame takes its size from the content's size hint, so the content has to be set before
    // this call.
    panel.applyFrame(QRect(QPoint(100, 25), panel.content()->sizeHint()), false);
    panel.orderFront();
    // Lets the pending show and paint events run, so that the mask and the pixels read below are
    // those of the shown panel.
    QApplication::processEvents();
    // With an empty mask there would be no pixels to count, and the zero expected below would
    // prove nothing.
    ASSERT_FALSE(panel.mask().isEmpty());
    EXPECT_EQ(maskedPixelsLeftTranslucent(panel), 0)
        << "pixels inside the mask that show the window's black through";
    panel.orderOut();
}

// "#1A73E8" is read as hex pairs: 1A is 26, 73 is 115 and E8 is 232. "1A73E" lacks the # and a
// digit, and must fall back to the faint colour just as a missing value does, not give a half-read
// one.
TEST_F(MeetingCardViewTest, TheCalendarBarTakesTheCalendarsColourOrTheFaintOne) {
    for (const auto& [hex, expected] : std::vector<std::pair<std::optional<std::string>, QColor>>{
             {"#1A73E8", QColor(26, 115, 232)},
             {"1A73E", LibraryPalette::contentFaint().dark()},
             {std::nullopt, LibraryPalette::contentFaint().dark()}}) {
        auto value = content(meeting());
        value.nudge.calendarColorHex = hex;
        value.now = start - 10min;
        // The sample is taken at doubled scale: the bar covers image columns 60 to 65, so 2 * 30 +
        // 3 = 63 falls in its middle, and row 2 * 37 = 74 is the middle of the 58 px row.
        const auto render = testing::renderCard(
            "meeting-bar", [this, value] { return card(value); }, Card::kWidth, ColorScheme::dark);
        // The bar: 14 px into the card, 3 wide, centred on the 58 px row.
        const QColor bar = render.image.pixelColor(2 * (16 + 14) + 3, 2 * (8 + 29));
        const QColor panel = LibraryPalette::panelSurface().dark();
        // The faint colour is translucent; compare it as drawn on the card.
        const QColor drawn =
            expected.alpha() == 255 ? expected : testing::composited(expected, expected.alphaF(), panel);
        EXPECT_TRUE(testing::near(bar, drawn, 3)) << hex.value_or("none") << " " << bar.name().toStdString();
    }
}

TEST_F(MeetingCardViewTest, TheTimeLineReadsTheRangeAndEmphasisesADueStart) {
    // Set before the card is built, because the expected ranges are in twelve-hour form.
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    auto value = content(meeting());
    value.now = start - 120s;
    auto view = card(value);
    EXPECT_EQ(view->metaLine()->line().text(), "1:30 \u2013 2:30 PM \u00B7 in 2m");
    EXPECT_FALSE(view->metaLine()->line().due);
    value.now = start - 45s;
    // The same view takes the new value, so this also checks that setValue replaces a line already
    // shown instead of leaving the old text.
    view->setValue(value, countingAnswers());
    EXPECT_EQ(view->metaLine()->line().text(), "1:30 \u2013 2:30 PM \u00B7 in 45s");
    EXPECT_TRUE(view->metaLine()->line().due) << "semibold in the content colour";
}

// The value has no fixed instant, so the card reads world.now each time it draws the line. The
// timer must run only between show and hide, or hidden cards would keep waking the application.
TEST_F(MeetingCardViewTest, TheTimeLineFollowsTheClockOnlyWhileShown) {
    world.now = start - 45s;
    auto view = card(content(meeting()));
    EXPECT_FALSE(metaTimer().hasPending()) << "hidden, nothing ticks";
    // Qt treats the widget as shown, with its show event and visibility, but puts no window on the
    // screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    ASSERT_TRUE(metaTimer().hasPending());
    EXPECT_DOUBLE_EQ(*metaTimer().pendingDelay(), 1.0) << "a due start is redrawn each second";
    // The clock has to move before the timer fires, because the line is worked out from world.now
    // at that moment: 45 s less 1 s gives "in 44s". The check after it shows that the card asks
    // for its next tick itself.
    world.now += 1s;
    metaTimer().fire();
    EXPECT_EQ(view->metaLine()->line().time, "in 44s");
    EXPECT_TRUE(metaTimer().hasPending());
    view->hide();
    EXPECT_FALSE(metaTimer().hasPending()) << "hidden, the timer stops";

    // The clock moves while the card is hidden and no timer runs, so showing it has to work out
    // the line afresh. With 360 s left the next change comes at 300 s, a wait of 60 s.
    world.now = start - 6min;
    view->show();
    EXPECT_EQ(view->metaLine()->line().time, "in 6m");
    EXPECT_DOUBLE_EQ(*metaTimer().pendingDelay(), 60.0) << "redrawn when the minute count drops";
    // A value with its own instant can never read differently later, so setting it must also
    // cancel the tick that is already pending.
    auto still = content(meeting());
    still.now = start - 6min;
    view->setValue(still, countingAnswers());
    EXPECT_FALSE(metaTimer().hasPending()) << "a fixed instant is drawn once";
}

// Entering starts a one-shot wait, leaving cancels it, and only a wait that runs to its end opens
// the brief. Since opening and closing change the card's height, each has to fire the layout
// answer.
TEST_F(MeetingCardViewTest, TheBriefOpensAfterTheFullDwellFromTheLastEntry) {
    auto view = card(content(meeting()));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    EXPECT_FALSE(view->brief()->isVisible());
    view->pointerHover(true);
    ASSERT_TRUE(dwellTimer().hasPending());
    EXPECT_DOUBLE_EQ(*dwellTimer().pendingDelay(), HaloBriefDwell::kDelaySeconds);
    // Out at 2.4 s, then back: the wait starts again from zero.
    view->pointerHover(false);
    EXPECT_FALSE(dwellTimer().hasPending());
    view->pointerHover(true);
    EXPECT_DOUBLE_EQ(*dwellTimer().pendingDelay(), 2.5);
    // Two entries give two separate schedules of the full delay, so time spent before leaving does
    // not count.
    EXPECT_EQ(dwellTimer().scheduleCount(), 2);
    dwellTimer().fire();
    EXPECT_TRUE(view->briefDwell().isOpen());
    EXPECT_TRUE(view->brief()->isVisible());
    EXPECT_EQ(view->brief()->shownBody(), HaloMeetingBrief::Body::brief);
    EXPECT_EQ(fired["layout"], 1) << "the host measures again";
    EXPECT_EQ(view->brief()->paragraph()->plainText(), "Last time: **pricing** and the renewal date.")
        << "a stored brief shows its marks as typed";
    // A repeated enter event while the brief is open must neither start a new wait nor close it.
    view->pointerHover(true);
    EXPECT_FALSE(dwellTimer().hasPending()) << "open stays open";
    // Closing has no delay: the brief is gone as soon as the pointer leaves, and the second layout
    // count follows.
    view->pointerHover(false);
    EXPECT_FALSE(view->brief()->isVisible());
    EXPECT_EQ(fired["layout"], 2);
}

// Covers two reasons for having no brief. The offer has text but is off the calendar; the plain
// meeting is on it but has neither a stored brief nor a first meeting. Starting the wait in either
// case would open an empty area.
TEST_F(MeetingCardViewTest, ACardWithoutABriefNeverWaitsToOpenOne) {
    auto offer = content(Card::offCalendarNudge(std::nullopt));
    offer.offCalendar = true;
    offer.nudge.lastTimeBrief = "ignored";
    auto plain = content(meeting());
    plain.nudge.lastTimeBrief.reset();
    for (const auto& value : {offer, plain}) {
        auto view = card(value);
        view->pointerHover(true);
        EXPECT_FALSE(dwellTimer().hasPending());
        EXPECT_FALSE(view->briefDwell().isOpen());
    }
}

TEST_F(MeetingCardViewTest, TheBriefFootHoldsTheChipTheCalendarAndTheLink) {
    auto value = content(meeting());
    // Holds the brief open without a dwell, through the second setValue as well, so the parts
    // hidden at the end are hidden for lack of data and not because the brief closed.
    value.forceBrief = true;
    auto view = card(value);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    ASSERT_TRUE(view->brief()->isVisible());
    EXPECT_EQ(view->brief()->chip()->text(), QStringLiteral("2 open"));
    EXPECT_EQ(view->brief()->calendarName()->text(), QStringLiteral("Work"));
    // The view hands these children out as const for reading, while click() changes the button, so
    // the test has to cast the const away.
    const_cast<HaloOpenChip*>(view->brief()->chip())->click();
    const_cast<HaloFaceButton*>(view->brief()->openInOrvik())->click();
    EXPECT_EQ(fired["checklist"], 1);
    EXPECT_EQ(fired["open in orvik"], 1);
    // A count of zero hides the chip rather than showing "0 open"; the link and the calendar name
    // go when their values are missing.
    value.nudge.openCount = 0;
    value.nudge.openPath.reset();
    value.nudge.calendarName.reset();
    view->setValue(value, countingAnswers());
    EXPECT_FALSE(view->brief()->chip()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->brief()->openInOrvik()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->brief()->calendarName()->isVisibleTo(view.get()));
}

// The user is listed first and with different case in the address, so both the sentence and the
// attendee line have to recognise them. "Mia Self" must not appear: the sentence goes on to Nia
// and the line says "you".
TEST_F(MeetingCardViewTest, TheFirstMeetingBriefNamesThePersonInSemiboldAndTheUserOnlyAsYou) {
    auto value = content(meeting());
    value.nudge.lastTimeBrief.reset();
    value.nudge.isFirstMeeting = true;
    value.nudge.userEmail = "me@x.io";
    value.nudge.attendees =
        std::vector<RuzoviredMeeting::Attendee>{{"Me@x.io", "Mia Self"}, {"n@x.io", "Nia"}};
    value.nudge.companyName = "Acme";
    value.forceBrief = true;
    auto view = card(value);
    EXPECT_EQ(view->brief()->shownBody(), HaloMeetingBrief::Body::firstMeeting);
    // The three parts of the sentence become three runs with only the name emphasised; the company
    // and the ending are one run.
    EXPECT_EQ(view->brief()->paragraph()->runs(),
              (EmphasisedText{
                  {"First meeting with ", false}, {"Nia", true}, {" at Acme. Nothing on file yet.", false}}));
    EXPECT_EQ(view->brief()->attendees()->text(), QStringLiteral("Nia + you"));
}

// The rows are found by position: 0 skips, 1 and 4 are separators, 2 opens Orvik, 3 opens the
// settings and 5 records without the link. A new row in the menu moves these numbers.
TEST_F(MeetingCardViewTest, EachMenuItemFiresItsAnswerOnce) {
    auto view = card(content(meeting()));
    const auto menu = view->buildMenu();
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[4]->isSeparator());
    // Separators are checked as well.
    for (const QAction* action : actions) {
        EXPECT_TRUE(action->isEnabled());
    }
    const auto* recordOnly = qobject_cast<QWidgetAction*>(actions[5]);
    ASSERT_NE(recordOnly, nullptr) << "the record-only row carries its subtitle as a second line";
    EXPECT_EQ(recordOnly->text(), QStringLiteral("Record without opening Zoom"));
    for (const int row : {0, 2, 3, 5}) {
        actions[row]->trigger();
    }
    // Comparing the whole map also proves that no other answer fired, and that each of the four
    // fired just once.
    EXPECT_EQ(fired, (std::map<std::string, int>{
                         {"skip", 1}, {"open orvik", 1}, {"notification settings", 1}, {"record only", 1}}));
}

// The menu can be open when its card goes away, so it must not depend on the view: its rows keep
// working and it is destroyed on its own when it closes.
TEST_F(MeetingCardViewTest, AnOpenMenuOutlivesItsCard) {
    auto view = card(content(meeting()));
    view->popUpMenu();
    QMenu* open = nullptr;
    // The open menu is looked for among the application's top-level widgets, where a pop-up is
    // listed until it is destroyed.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) {
            open = menu;
        }
    }
    ASSERT_NE(open, nullptr);
    // A QPointer turns null when its object is destroyed, so it can be asked about the menu after
    // the plain pointer has gone stale.
    QPointer<QMenu> guard(open);
    view.reset();
    open->actions().front()->trigger();
    EXPECT_EQ(fired["skip"], 1) << "the row still answers";
    open->close();
    // A deletion that was posted runs only when events are processed, so the guard is read after
    // they are drained.
    testing::drainPostedEvents();
    EXPECT_TRUE(guard.isNull()) << "the menu goes when it closes";
}

// A call in a browser has no platform, so the button says plain "Record" and the time line is
// hidden. Position 1 is the separator, which is why the texts checked are at 0, 2 and 3.
TEST_F(MeetingCardViewTest, TheOffCalendarMenuSaysNotNow) {
    auto offer = content(Card::offCalendarNudge(std::nullopt));
    offer.offCalendar = true;
    auto view = card(offer);
    const auto menu = view->buildMenu();
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Not now"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Open Orvik"));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Notification settings\u2026"));
    actions[0]->trigger();
    EXPECT_EQ(fired["skip"], 1);
    EXPECT_EQ(view->splitButton()->primary().title, "Record");
    EXPECT_FALSE(view->metaLine()->isVisibleTo(view.get())) << "a browser call has no time line";
}

TEST_F(MeetingCardViewTest, TheSplitButtonsHalvesTakeTheirOwnClicks) {
    auto view = card(content(meeting()));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    auto* split = view->splitButton();
    // Compares with the rule itself for a link, no call and Zoom, so the view is checked for
    // passing on the nudge's fields and not for the wording again.
    EXPECT_EQ(split->primary(), Card::primary(true, false, ConferencingPlatform::zoom));
    // Title and subtitle are joined with a comma, so a screen reader gets both lines of the
    // button.
    EXPECT_EQ(split->accessibleName(), QStringLiteral("Join Zoom, & record"));
    EXPECT_EQ(split->height(), HaloMeetingSplitButton::kHeight);
    // The click goes to a position and not to the widget's click(), since one widget holds two
    // halves and the point decides which of them answers.
    testing::clickCardAt(*split, split->primaryHalf().center());
    EXPECT_EQ(fired["primary"], 1);
    EXPECT_EQ(split->chevronHalf().width(), HaloMeetingSplitButton::kChevronWidth);
}

TEST_F(MeetingCardViewTest, TheCloseButtonShowsOnlyWhileHoveredAndDismisses) {
    auto view = card(content(meeting()));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    EXPECT_FALSE(view->closeButton()->isVisible());
    view->pointerHover(true);
    ASSERT_TRUE(view->closeButton()->isVisible());
    // The button's widget is 2 px larger than its disc on each side, so the disc is found by
    // shrinking the geometry. QRectF keeps half pixels, which the centre of a QRect would round
    // away. The disc's centre lies 3 px right of and below the card's top left corner.
    const QRectF disc = QRectF(view->closeButton()->geometry()).adjusted(2, 2, -2, -2);
    EXPECT_EQ(disc.center(), QPointF(view->cardRect().topLeft() + QPoint(3, 3)))
        << "it straddles the card's corner";
    view->closeButton()->click();
    EXPECT_EQ(fired["dismiss"], 1);
    view->pointerHover(false);
    EXPECT_FALSE(view->closeButton()->isVisible());
}

TEST_F(MeetingCardViewTest, ACountdownShowsTheCountAndNoButtons) {
    auto value = content(meeting());
    HaloConsent consent;
    consent.workspaceName = "Acme";
    // The countdown carries the consent it came from, the number to show and the instant of
    // acknowledgement: 5 s before 13:30 is 13:29:55, read as 13:29 in the accessible name.
    value.phase = HaloCountdown{consent, 3, start - 5s};
    auto view = card(value);
    // Hover is turned on so that the missing close button is due to the phase and not to an absent
    // pointer.
    view->pointerHover(true);
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("3"));
    EXPECT_FALSE(view->splitButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->closeButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->countdownFace()->accessibleName(),
              QStringLiteral("Starting in 3, Consent acknowledged 13:29"));
}

TEST_F(MeetingCardViewTest, TheConsentFaceAnswersOnceAndSaysItsLabel) {
    auto value = content(meeting());
    HaloConsent consent;
    consent.joinedOn = ConferencingPlatform::teams;
    consent.refusal = "Refused.";
    value.phase = consent;
    auto view = card(value);
    auto* face = view->consentFace();
    EXPECT_FALSE(view->splitButton()->isVisibleTo(view.get()));
    // The joined line appears because joinedOn is set; the call consent further down has none and
    // hides it.
    EXPECT_EQ(face->joined()->text(), QStringLiteral("You're in this meeting on Teams"));
    EXPECT_EQ(face->footnote()->text(), QStringLiteral("Esc closes"));
    EXPECT_EQ(face->disclosure()->runs().front(),
              (EmphasisRun{"Make sure you have consent before recording.", true}));
    // Each button has its own answer, and one click must count once for it and not at all for the
    // other.
    face->recordButton()->click();
    face->dontRecordButton()->click();
    EXPECT_EQ(fired["consent record"], 1);
    EXPECT_EQ(fired["consent skip"], 1);
    // The accessible name reads the face from top to bottom: the joined line first, then the
    // disclosure, and the refusal last.
    EXPECT_TRUE(
        face->accessibleName().startsWith(QStringLiteral("You're in this meeting on Teams, Make sure")));
    EXPECT_TRUE(face->accessibleName().endsWith(QStringLiteral(", Refused.")));

    // The same face serves both kinds of consent, so the pointer taken above stays in use after
    // setValue. Text from the first kind must not linger: the footnote changes and the joined line
    // goes.
    HaloCallConsent call{Uuid::random()};
    call.fromOffer = true;
    value.phase = call;
    view->setValue(value, countingAnswers());
    EXPECT_EQ(face->footnote()->text(), QStringLiteral("Match it to a meeting later"));
    EXPECT_FALSE(face->joined()->isVisibleTo(face));
}

// A title comes from the calendar and may hold characters that Qt reads as markup or as a shortcut
// mark, so it has to appear exactly as stored.
TEST_F(MeetingCardViewTest, DataTextsShowLiterallyOnOneLine) {
    auto value = content(meeting());
    value.nudge.title = "<b>x</b> & y";
    auto view = card(value);
    EXPECT_EQ(view->title()->text(), QStringLiteral("<b>x</b> & y"));
    // 300 wide letters cannot fit in the card, so the title has to give way.
    value.nudge.title = std::string(300, 'T');
    view->setValue(value, countingAnswers());
    // Gives the card its real width before it is shown, since where the title is cut depends on
    // the room left beside the button.
    view->resize(view->sizeHint());
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    EXPECT_TRUE(view->title()->displayedText().endsWith(QChar(0x2026))) << "cut at the end";
    EXPECT_EQ(view->splitButton()->width(), view->splitButton()->sizeHint().width())
        << "the button keeps its width";
}

}  // namespace
}  // namespace ruzovired
