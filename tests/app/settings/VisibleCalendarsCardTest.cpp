// The visible-calendars card: what it shows for each state and fold (read from its plain content
// and from the widgets), the sentences of the confirmation strip, the sharing control, and the card
// rendered in light and dark.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>

#include "app/kit/KitRendering.h"
#include "app/settings/SettingsRendering.h"
#include "chrome/PaletteLabel.h"
#include "common/EventLoopWait.h"
#include "settings/calendars/SharingChoice.h"
#include "settings/calendars/VisibleCalendarRow.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsCardContent.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/kit/SettingsSwitch.h"

namespace ruzovired {
namespace {

using Body = VisibleCalendarsCardContent::Body;
using TeamConfirm = VisibleCalendarsModel::TeamConfirm;

// The name is built from the id, so "c1" is called "Calendar c1". The flags for a calendar just
// switched on or off keep their defaults, and tests that need them set them on the returned value.
VisibleCalendar cardCalendar(const std::string& id, bool visible, bool busyOnly = false) {
    return {
        .id = id, .name = "Calendar " + id, .colorHex = "#1A73E8", .visible = visible, .busyOnly = busyOnly};
}

// `on` calendars switched on, then `off` switched off.
std::vector<VisibleCalendar> cardCalendars(int on, int off) {
    // Ids run on across both groups: cardCalendars(2, 3) gives c0 and c1 switched on and c2 to c4
    // switched off, so a test can tell a calendar's state from its number.
    std::vector<VisibleCalendar> calendars;
    for (int index = 0; index < on + off; ++index) {
        calendars.push_back(cardCalendar("c" + std::to_string(index), index < on));
    }
    return calendars;
}

// Reads the ids back from the row widgets, in the order the card reports them, so a test can check
// the order as well as the number of rows.
std::vector<std::string> shownIds(const VisibleCalendarsCard& card) {
    std::vector<std::string> ids;
    for (const auto* row : card.shownRows()) {
        ids.push_back(row->look().calendar.id);
    }
    return ids;
}

// The same reading from the plain content, for tests that build no widgets.
std::vector<std::string> contentIds(const VisibleCalendarsCardContent& content) {
    std::vector<std::string> ids;
    for (const auto& row : content.rows) {
        ids.push_back(row.calendar.id);
    }
    return ids;
}

// Whether the count of all meetings is present decides the form, not whether it is above zero: {2,
// 0} reads "0 meetings" with "past and upcoming", and the 2 is ignored. With neither count the
// sentence falls back to 0 upcoming meetings. The calendar name goes in untouched, so one that
// ends in a period is followed by the sentence's own.
TEST(VisibleCalendarsCardText, TheConfirmationSentenceCountsAndNamesAsWritten) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> upcoming;
        std::optional<std::int64_t> meetings;
        std::string calendar;
        std::string sentence;
    };
    const Case cases[] = {
        {"three upcoming", 3, std::nullopt, "Work", "Teammates will see 3 upcoming meetings from Work."},
        {"one upcoming", 1, std::nullopt, "Work", "Teammates will see 1 upcoming meeting from Work."},
        {"no counts", std::nullopt, std::nullopt, "Work",
         "Teammates will see 0 upcoming meetings from Work."},
        {"all meetings win over upcoming", 5, 12, "Work",
         "Teammates will see 12 meetings from Work, past and upcoming."},
        {"one meeting", std::nullopt, 1, "Work",
         "Teammates will see 1 meeting from Work, past and upcoming."},
        {"zero meetings", 2, 0, "Work", "Teammates will see 0 meetings from Work, past and upcoming."},
        {"no grouping separators", 12345, std::nullopt, "Work",
         "Teammates will see 12345 upcoming meetings from Work."},
        {"a name with punctuation and markup stays as it is", 2, std::nullopt, "Sales <b>&</b> Ops, EU.",
         "Teammates will see 2 upcoming meetings from Sales <b>&</b> Ops, EU.."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleCalendarsCard::confirmTeam({c.upcoming, c.meetings}, c.calendar), c.sentence)
            << c.name;
    }
}

TEST(VisibleCalendarsCardText, TextsUseTheTypographicApostropheAndTheSingleEllipsis) {
    EXPECT_EQ(VisibleCalendarsCard::openOrvikTitle, "Open Orvik\u2026");
    // Each text listed must contain the typographic apostrophe as well as lack the straight one,
    // so a text without any apostrophe can't be added to this list.
    for (const auto text : {VisibleCalendarsCard::notConnectedLabel, VisibleCalendarsCard::failedLabel,
                            VisibleCalendarsCard::footerTitle, VisibleCalendarsCard::busyOnlyNote,
                            VisibleCalendarsCard::turnedOnNote, VisibleCalendarsCard::onlyMeHelp}) {
        EXPECT_EQ(text.find('\''), std::string_view::npos) << text;
        EXPECT_NE(text.find("\u2019"), std::string_view::npos) << text;
    }
    // The path of the API address is replaced and not extended, while the host stays the same.
    EXPECT_EQ(
        VisibleCalendarsCard::integrationsURL(*Url::parse("https://app.orvik.test/api/ruzovired/")).string(),
        "https://app.orvik.test/settings/integrations");
}

// The toggle needs both more than five calendars and at least one that folds. Five with three off
// show all five; six with one off show five and offer "Show 1 more"; six all on have nothing to
// fold and get no toggle, even when unfolded. Seven all off fold down to no rows at all.
TEST(VisibleCalendarsCardContent, ListsFoldOnlyAboveFiveCalendarsWithSomethingToFold) {
    struct Case {
        const char* name;
        std::vector<VisibleCalendar> calendars;
        bool expanded;
        std::size_t rows;
        std::optional<std::string> toggle;
    };
    const Case cases[] = {
        {"five with three off", cardCalendars(2, 3), false, 5, std::nullopt},
        {"six with one off, folded", cardCalendars(5, 1), false, 5, "Show 1 more"},
        {"six with one off, unfolded", cardCalendars(5, 1), true, 6, "Show fewer"},
        {"six all on", cardCalendars(6, 0), false, 6, std::nullopt},
        {"six all on, unfolded", cardCalendars(6, 0), true, 6, std::nullopt},
        {"seven all off", cardCalendars(0, 7), false, 0, "Show 7 more"},
        {"an empty list", {}, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto content = VisibleCalendarsCardContent::of(VisibleCalendarsState::listOf(c.calendars),
                                                             std::nullopt, c.expanded);
        EXPECT_EQ(content.body, Body::list) << c.name;
        EXPECT_EQ(content.rows.size(), c.rows) << c.name;
        EXPECT_EQ(content.toggle, c.toggle) << c.name;
        // Reset and footer belong to the list state itself, so they are expected for the empty
        // list too.
        EXPECT_TRUE(content.showsReset) << c.name;
        EXPECT_TRUE(content.showsFooter) << c.name;
    }

    // Starts from c0 to c3. Inserting "busy" at 1 and then "off" at 3 gives c0, busy, c1, off, c2,
    // c3: six calendars, enough to fold. The two that fold sit between the others, so cutting the
    // list after some number of rows would fail here.
    auto mixed = cardCalendars(4, 0);
    mixed.insert(mixed.begin() + 1, cardCalendar("busy", true, true));
    mixed.insert(mixed.begin() + 3, cardCalendar("off", false));
    const auto folded =
        VisibleCalendarsCardContent::of(VisibleCalendarsState::listOf(mixed), std::nullopt, false);
    EXPECT_EQ(contentIds(folded), (std::vector<std::string>{"c0", "c1", "c2", "c3"})) << "in list order";
    EXPECT_EQ(folded.toggle, "Show 2 more") << "free/busy folds too";
}

TEST(VisibleCalendarsCardContent, OtherStatesShowTheirRowWithoutResetOrFooter) {
    struct Case {
        const char* name;
        VisibleCalendarsState::Kind kind;
        Body body;
    };
    const Case cases[] = {
        {"loading", VisibleCalendarsState::Kind::loading, Body::placeholder},
        {"not connected", VisibleCalendarsState::Kind::notConnected, Body::notConnected},
        {"failed", VisibleCalendarsState::Kind::failed, Body::failed},
    };
    for (const auto& c : cases) {
        // Passes expanded as true, so the missing rows can't be put down to folding.
        const auto content = VisibleCalendarsCardContent::of({c.kind}, std::nullopt, true);
        EXPECT_EQ(content.body, c.body) << c.name;
        EXPECT_FALSE(content.showsReset) << c.name;
        EXPECT_FALSE(content.showsFooter) << c.name;
        EXPECT_TRUE(content.rows.empty()) << c.name;
    }
}

// Covers the order in which notes are tried. The free/busy note wins over the one for a calendar
// just turned on, and that second note also needs the calendar to be on.
TEST(VisibleCalendarsCardContent, EachRowTakesTheFirstNoteThatAppliesAndItsControls) {
    using Row = VisibleCalendarsCardContent::Row;
    struct Case {
        const char* name;
        VisibleCalendar calendar;
        Row expected;
    };
    // Sets both conditions on one calendar, so the result shows which note comes first.
    auto busyJustOn = cardCalendar("b", true, true);
    busyJustOn.justTurnedOn = true;
    auto justOn = cardCalendar("j", true);
    justOn.justTurnedOn = true;
    auto justOff = cardCalendar("k", false);
    justOff.justTurnedOff = true;
    // Off, yet still marked as just turned on: the mark alone must not bring up a note.
    auto offStillOn = cardCalendar("s", false);
    offStillOn.justTurnedOn = true;
    // The expected rows are filled by position, so a field added to Row or moved within it shifts
    // the values here. The 0.45 of the free/busy row is the figure the widget test below expects
    // as the alpha of its dot.
    const Case cases[] = {
        {"free/busy marked as read",
         busyJustOn,
         {busyJustOn, std::string(VisibleCalendarsCard::busyOnlyNote), false, 0.45, true, false, false, false,
          std::nullopt}},
        {"just turned on",
         justOn,
         {justOn, std::string(VisibleCalendarsCard::turnedOnNote), true, 1, false, true, true, true,
          std::nullopt}},
        {"just turned off",
         justOff,
         {justOff, std::string(VisibleCalendarsCard::turnedOffNote), true, 1, false, false, false, true,
          std::nullopt}},
        {"an on-note on a row that is off shows nothing",
         offStillOn,
         {offStillOn, std::nullopt, false, 1, false, false, false, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleCalendarsCardContent::rowOf(c.calendar, std::nullopt), c.expected) << c.name;
    }
}

TEST(VisibleCalendarsCardContent, TheStripShowsOnlyUnderTheConfirmingCalendarWhileItIsOn) {
    // The name "Work" differs on purpose from the calendar's own "Calendar c1": the sentence must
    // use the name held in the confirmation.
    const TeamConfirm confirm{"c1", "Work", {3, std::nullopt}};
    // Returns the ids of the rows that carry a strip and checks the sentence of each one on the
    // way.
    const auto strips = [&](std::vector<VisibleCalendar> calendars, bool expanded) {
        std::vector<std::string> ids;
        const auto content = VisibleCalendarsCardContent::of(
            VisibleCalendarsState::listOf(std::move(calendars)), confirm, expanded);
        for (const auto& row : content.rows) {
            if (row.strip) {
                EXPECT_EQ(*row.strip, "Teammates will see 3 upcoming meetings from Work.");
                ids.push_back(row.calendar.id);
            }
        }
        return ids;
    };
    EXPECT_EQ(strips(cardCalendars(3, 0), false), std::vector<std::string>{"c1"});
    // Here c1 is the first calendar that is off. Three calendars are too few to fold, so its row
    // is listed and the empty result comes from the strip rule alone.
    EXPECT_TRUE(strips(cardCalendars(1, 2), true).empty()) << "the calendar is off";
}

// Builds cards over a model that the test owns and counts how often the card asks to open the app.
// GoogleTest makes a new fixture for each test, so the count starts at zero.
class VisibleCalendarsCardTest : public ::testing::Test {
  protected:
    // The card takes the model by reference, so a test declares the model first and thereby
    // destroys it after the card. The callback captures the fixture, which outlives the cards held
    // as locals in a test.
    std::unique_ptr<VisibleCalendarsCard> cardOver(VisibleCalendarsModel& model, bool expanded = false) {
        auto card = std::make_unique<VisibleCalendarsCard>(
            model, [this] { ++opened; }, expanded);
        // Gives the card a fixed width and the height it asks for, without showing it.
        card->resize(520, card->sizeHint().height());
        return card;
    }
    int opened = 0;
};

// Dividers stand between neighbouring rows, plus one above the toggle. Five rows alone have 4,
// five rows with a toggle 5, six with a toggle 6, and a toggle without rows still has its 1.
TEST_F(VisibleCalendarsCardTest, FoldedListsShowTheirRowsDividersAndToggleAndTheToggleUnfolds) {
    struct Case {
        const char* name;
        std::vector<VisibleCalendar> calendars;
        bool initiallyExpanded;
        std::size_t rows;
        int dividers;
        std::optional<QString> toggle;
    };
    const Case cases[] = {
        {"five with three off", cardCalendars(2, 3), false, 5, 4, std::nullopt},
        {"six with one off", cardCalendars(5, 1), false, 5, 5, "Show 1 more"},
        {"six with one off, starting unfolded", cardCalendars(5, 1), true, 6, 6, "Show fewer"},
        {"seven all off", cardCalendars(0, 7), false, 0, 1, "Show 7 more"},
    };
    for (const auto& c : cases) {
        VisibleCalendarsModel model(VisibleCalendarsState::listOf(c.calendars), std::nullopt);
        const auto card = cardOver(model, c.initiallyExpanded);
        EXPECT_EQ(card->shownRows().size(), c.rows) << c.name;
        EXPECT_EQ(card->shownDividers(), c.dividers) << c.name;
        // Asks isHidden() and not isVisible(): the card is never shown here, and Qt reports the
        // children of an unshown window as not visible even when they haven't been hidden.
        EXPECT_EQ(!card->foldToggle().isHidden(), c.toggle.has_value()) << c.name;
        if (c.toggle) {
            EXPECT_EQ(card->foldToggle().text(), *c.toggle) << c.name;
        }
    }

    VisibleCalendarsModel model(VisibleCalendarsState::listOf(cardCalendars(5, 1)), std::nullopt);
    const auto card = cardOver(model);
    // Takes the pointer before the first click, to compare it once the list has unfolded. A card
    // that rebuilt its rows would hand out another widget.
    auto* first = card->row("c0");
    card->foldToggle().click();
    EXPECT_EQ(card->shownRows().size(), 6u);
    EXPECT_EQ(card->foldToggle().text(), "Show fewer");
    EXPECT_EQ(card->row("c0"), first) << "rows are kept, not rebuilt";
    // The second click must restore the folded list: c5, the one that is off, goes again and the
    // rest keep their order.
    card->foldToggle().click();
    EXPECT_EQ(shownIds(*card), (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
    EXPECT_EQ(card->foldToggle().text(), "Show 1 more");
}

TEST_F(VisibleCalendarsCardTest, EachStateShowsItsOwnBodyAndTheErrorLineShowsInAll) {
    struct Case {
        const char* name;
        VisibleCalendarsState state;
        // Names the accessor of the one body this state should show, so the loop can compare
        // widgets by address.
        QWidget& (VisibleCalendarsCard::*body)() const;
        bool resetAndFooter;
    };
    const Case cases[] = {
        {"loading", VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::loading},
         &VisibleCalendarsCard::placeholder, false},
        {"not connected", VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected},
         &VisibleCalendarsCard::notConnectedRow, false},
        {"failed", VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::failed},
         &VisibleCalendarsCard::failedRow, false},
    };
    for (const auto& c : cases) {
        VisibleCalendarsModel model(c.state, std::nullopt);
        const auto card = cardOver(model);
        // Checks all three bodies in each state: the expected one must show and the other two must
        // be hidden, which also catches two bodies showing at once.
        for (QWidget* body : {&card->placeholder(), &card->notConnectedRow(), &card->failedRow()}) {
            EXPECT_EQ(!body->isHidden(), body == &(card.get()->*c.body)()) << c.name;
        }
        EXPECT_TRUE(card->resetButton().isHidden()) << c.name;
        EXPECT_TRUE(card->footer().isHidden()) << c.name;
        EXPECT_TRUE(card->errorLine().isHidden()) << c.name;
    }

    // An empty list is still a list: reset and footer show, although there are no rows and no
    // dividers.
    VisibleCalendarsModel empty(VisibleCalendarsState::listOf({}), std::nullopt);
    const auto card = cardOver(empty);
    EXPECT_FALSE(card->resetButton().isHidden());
    EXPECT_FALSE(card->footer().isHidden());
    EXPECT_TRUE(card->shownRows().empty());
    EXPECT_EQ(card->shownDividers(), 0);

    // The card is built while the model says not connected, and load() then changes the state.
    // That the failed row appears shows that an existing card follows its model.
    VisibleCalendarsModel failing(VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected},
                                  std::nullopt);
    const auto withoutClient = cardOver(failing);
    failing.load();
    EXPECT_FALSE(withoutClient->failedRow().isHidden()) << "a model without a client fails";
    withoutClient->openOrvikButton().click();
    EXPECT_EQ(opened, 1);
}

// The calendar is visible in the model and was just turned on, yet free/busy overrides both: the
// switch reads off and can't be used, the sharing control is hidden, and the note is the free/busy
// one. The primary tag isn't affected.
TEST_F(VisibleCalendarsCardTest, AFreeBusyCalendarCannotBeSwitchedAndShowsOnlyItsNote) {
    auto busy = cardCalendar("busy", true, true);
    busy.justTurnedOn = true;
    busy.primary = true;
    VisibleCalendarsModel model(VisibleCalendarsState::listOf({busy, cardCalendar("on", true)}),
                                std::nullopt);
    const auto card = cardOver(model);
    const auto* row = card->row("busy");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->visibleSwitch().isChecked());
    EXPECT_FALSE(row->visibleSwitch().isEnabled());
    EXPECT_TRUE(row->sharing().isHidden());
    EXPECT_EQ(row->note().text().toStdString(), VisibleCalendarsCard::busyOnlyNote);
    EXPECT_FALSE(row->primaryTag().isHidden());
    // Compared with a tolerance because QColor stores alpha in limited steps, so 0.45 needn't come
    // back exactly.
    EXPECT_NEAR(row->dotColour().alphaF(), 0.45, 0.01);
    EXPECT_EQ(row->visibleSwitch().accessibleName(), "Calendar busy");

    const auto* on = card->row("on");
    EXPECT_TRUE(on->visibleSwitch().isChecked());
    EXPECT_FALSE(on->sharing().isHidden());
    EXPECT_TRUE(on->note().isHidden());
    EXPECT_TRUE(on->primaryTag().isHidden());
    EXPECT_NEAR(on->dotColour().alphaF(), 1.0, 0.01);
    // The default colour #1A73E8 read as decimal: 1A is 26, 73 is 115 and E8 is 232. rgb() leaves
    // the alpha out, which the line above has checked.
    EXPECT_EQ(on->dotColour().rgb(), QColor(26, 115, 232).rgb());
}

// A checkable Qt button flips itself when clicked, so the row has to put the model's value back if
// the model didn't take the change. Otherwise the switch would show a state that was never saved.
TEST_F(VisibleCalendarsCardTest, TheSwitchKeepsShowingTheModelsValueUntilTheModelChanges) {
    VisibleCalendarsModel model(VisibleCalendarsState::listOf({cardCalendar("a", true)}), std::nullopt);
    const auto card = cardOver(model);
    auto& toggle = card->row("a")->visibleSwitch();
    toggle.click();
    EXPECT_TRUE(toggle.isChecked()) << "a fixed model saves nothing";

    // Only now does the model's value change, and the switch must follow without a click.
    model.setState(VisibleCalendarsState::listOf({cardCalendar("a", false)}));
    EXPECT_FALSE(card->row("a")->visibleSwitch().isChecked());
}

TEST_F(VisibleCalendarsCardTest, TheStripsCancelDropsTheChoiceAndItsSentenceNamesTheCalendar) {
    // c1 is the second of two calendars that are on, so its strip may show. The counts hold just
    // one meeting in all, which gives the singular together with "past and upcoming".
    VisibleCalendarsModel model(VisibleCalendarsState::listOf(cardCalendars(2, 1)),
                                TeamConfirm{"c1", "Work & Co", {std::nullopt, 1}});
    const auto card = cardOver(model);
    auto* row = card->row("c1");
    ASSERT_FALSE(row->strip().isHidden());
    EXPECT_EQ(row->stripSentence().text(), "Teammates will see 1 meeting from Work & Co, past and upcoming.");
    // Plain text keeps Qt from reading a calendar name that contains markup as rich text.
    EXPECT_EQ(row->stripSentence().textFormat(), Qt::PlainText);
    EXPECT_TRUE(card->row("c0")->strip().isHidden());
    // Three rows have two dividers between them, and the open strip must leave that number alone.
    EXPECT_EQ(card->shownDividers(), 2) << "a strip adds no divider";

    row->cancelButton().click();
    // Cancel has to clear the choice in the model, not merely hide the strip; the row then
    // follows.
    EXPECT_EQ(model.confirming(), std::nullopt);
    EXPECT_TRUE(row->strip().isHidden());

    // Hiding is not cancelling: c2 is off, so its strip stays hidden, but the model still holds
    // the confirmation.
    VisibleCalendarsModel off(VisibleCalendarsState::listOf(cardCalendars(1, 2)),
                              TeamConfirm{"c2", "Off", {3, std::nullopt}});
    const auto offCard = cardOver(off, true);
    EXPECT_TRUE(offCard->row("c2")->strip().isHidden()) << "a calendar that is off shows no strip";
    EXPECT_TRUE(off.confirming().has_value());
}

// The control reports a tap and leaves the decision to its owner: the selection moves when
// setValue() is called. A tap on the segment already selected is reported too, which is why team
// comes first in the expected list.
TEST(SharingChoiceTest, EveryTapReportsItsSegmentAndOnlyTheValueMovesTheSelection) {
    // Declared before the control, whose callback holds a reference to it.
    std::vector<CalendarSharing> reported;
    SharingChoice choice(CalendarSharing::team,
                         [&](CalendarSharing sharing) { reported.push_back(sharing); });
    choice.segment(CalendarSharing::team).click();
    choice.segment(CalendarSharing::onlyMe).click();
    EXPECT_EQ(reported, (std::vector<CalendarSharing>{CalendarSharing::team, CalendarSharing::onlyMe}));
    EXPECT_TRUE(choice.segment(CalendarSharing::team).isChecked()) << "a tap does not move the selection";
    EXPECT_FALSE(choice.segment(CalendarSharing::onlyMe).isChecked());
    EXPECT_EQ(choice.segment(CalendarSharing::onlyMe).toolTip(), "Teammates won\u2019t see these meetings.");
    EXPECT_EQ(choice.segment(CalendarSharing::team).toolTip(), "Your team sees these meetings in Orvik.");

    // What an owner does once it accepts the choice: the new segment is checked and the old one is
    // released.
    choice.setValue(CalendarSharing::onlyMe);
    EXPECT_TRUE(choice.segment(CalendarSharing::onlyMe).isChecked());
    EXPECT_FALSE(choice.segment(CalendarSharing::team).isChecked());
}

TEST(SharingChoiceTest, TheSelectedSegmentIsAWhitePillInLightAndTheSurfaceInDark) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto image = testing::snapshotImage(
            [] {
                // The left alignment keeps the control at its own width instead of stretching it
                // over the 120 pixels, and without margins it starts at x = 0. The pixel read
                // below depends on both.
                auto holder = std::make_unique<QWidget>();
                auto* layout = new QHBoxLayout(holder.get());
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new SharingChoice(CalendarSharing::onlyMe, {}, holder.get()), 0,
                                  Qt::AlignLeft);
                return holder;
            },
            120, scheme);
        // Stops the test here, since a null image has no pixels to read.
        ASSERT_FALSE(image.isNull());
        // Inside the selected segment, left of its label.
        const QColor inside = image.pixelColor(8, image.height() / 2);
        const QColor expected =
            scheme == ColorScheme::light ? QColor(Qt::white) : SettingsInk{scheme}.surface();
        // Allows a difference of 3, so that small rounding in the rendering doesn't fail the test.
        EXPECT_TRUE(testing::near(inside, expected, 3)) << inside.name().toStdString();
    }
}

// The card's states rendered for a look with the file tool.
TEST(VisibleCalendarsCardRendering, EachStateRendersInBothSchemes) {
    // The six calendars differ so that one picture covers many looks: primary with a note, shared
    // with the team, free/busy, off without a colour, plain off and plain on. Three of them fold
    // (holidays, pto and family), so with six in the list the collapsed and expanded scenes really
    // differ.
    auto work = cardCalendar("work", true);
    work.name = "Work";
    work.primary = true;
    work.justTurnedOn = true;
    auto customers = cardCalendar("customers", true);
    customers.name = "Customers";
    customers.colorHex = "#D50000";
    customers.sharing = CalendarSharing::team;
    auto holidays = cardCalendar("holidays", true, true);
    holidays.name = "Holidays in Germany";
    holidays.colorHex = "#0B8043";
    auto pto = cardCalendar("pto", false);
    pto.name = "PTO";
    // Without a colour of its own, so the pictures also cover the dot of a calendar that has none.
    pto.colorHex = std::nullopt;
    auto family = cardCalendar("family", false);
    family.name = "Family";
    family.colorHex = "#F6BF26";
    auto extra = cardCalendar("extra", true);
    extra.name = "Team offsite";
    extra.colorHex = "#8E24AA";
    const std::vector<VisibleCalendar> six{work, customers, holidays, pto, family, extra};
    struct Scene {
        const char* name;
        VisibleCalendarsState state;
        std::optional<TeamConfirm> confirming;
        bool expanded;
    };
    // The confirming scene names "work", which is on; for a calendar that is off the strip would
    // not appear and the picture would look like the collapsed one.
    const Scene scenes[] = {
        {"collapsed", VisibleCalendarsState::listOf(six), std::nullopt, false},
        {"expanded", VisibleCalendarsState::listOf(six), std::nullopt, true},
        {"confirming", VisibleCalendarsState::listOf(six), TeamConfirm{"work", "Work", {3, std::nullopt}},
         false},
        {"loading", VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::loading}, std::nullopt, false},
        {"not-connected", VisibleCalendarsState{.kind = VisibleCalendarsState::Kind::notConnected},
         std::nullopt, false},
    };
    for (const auto& scene : scenes) {
        // Passes when the pictures could be saved. It doesn't judge how they look, which is left
        // to whoever opens them. The scene name goes into the picture name, so it has to stay
        // unique.
        EXPECT_TRUE(testing::saveSettingsPictures(
            QStringLiteral("visible-calendars-") + scene.name,
            [&](QWidget& holder) {
                // The card keeps using the model after this function returns, so the model is made
                // a child of the holder and not a local. Each call makes its own pair.
                auto* model = new VisibleCalendarsModel(scene.state, scene.confirming, &holder);
                return new VisibleCalendarsCard(*model, {}, scene.expanded, &holder);
            },
            544, QMargins(12, 12, 12, 12)))
            << scene.name;
    }
}

}  // namespace
}  // namespace ruzovired
