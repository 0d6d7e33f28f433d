/*
 * Checks the checklist card at two levels: the plain content built from a checklist value (title,
 * overflow note, byline, row actions) and the widget that shows it. Two builders make the items
 * and the checklist; a test then adjusts the done, snoozed, in-flight or error state and hands the
 * value either to the content functions or to the view's setValue. Callbacks append strings to
 * local vectors, so both which answer fired and how often can be compared. The last test renders
 * the card to PNG and compares bytes between schemes and between repeated runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QtWidgets/QLayout>

#include <QtWidgets/QLayout>

#include "CardRendering.h"
#include "halo/cards/checklist/HaloChecklistActionButton.h"
#include "halo/cards/checklist/HaloChecklistContent.h"
#include "halo/cards/checklist/HaloChecklistItemRow.h"
#include "halo/cards/checklist/HaloChecklistTick.h"
#include "halo/cards/checklist/HaloChecklistView.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"

namespace ruzovired {
namespace {

using testing::renderCard;

// The id ends up in the text, the quote and the ref, so a test can tell from any of the three
// which item it is looking at. It is moved into the ref last because the text and the quote still
// have to read it.
Whisper checklistWhisper(std::string id, Whisper::Kind kind = Whisper::Kind::droppedCommitment,
                         std::optional<std::string> speaker = std::nullopt,
                         std::optional<std::string> sourceDate = std::nullopt) {
    Whisper whisper;
    whisper.kind = kind;
    whisper.text = "Send the pricing sheet " + id;
    whisper.quote = "I'll send it over " + id;
    whisper.speaker = std::move(speaker);
    whisper.sourceDate = std::move(sourceDate);
    whisper.ref = Whisper::Ref::task(std::move(id));
    return whisper;
}

// The number of items carried and the open count are separate arguments, because a nudge may
// report more open items than it brings along. Ids run from t0 upwards in list order, and tests
// use them to mark single items done or snoozed. The default link gives an open row its link
// button ahead of Snooze.
HaloChecklist checklistOf(int items, std::int64_t openItemCount,
                          std::optional<std::string> link = "/meetings/m-1") {
    HaloChecklist checklist;
    checklist.nudge.title = "Acme renewal";
    // Partial minutes round up: 90 seconds is written as "in 2 min".
    checklist.nudge.secondsUntilStart = 90;
    checklist.nudge.openItemCount = openItemCount;
    checklist.nudge.openPath = std::move(link);
    for (int i = 0; i < items; ++i) {
        checklist.nudge.whispers.push_back(checklistWhisper("t" + std::to_string(i)));
    }
    return checklist;
}

TEST(HaloChecklistCard, TheHeaderCountsOpenItemsAndNamesTheMeetingAndItsMinutes) {
    struct Case {
        std::int64_t openCount;
        const char* title;
    };
    for (const Case& each : {Case{1, "1 open item"}, Case{0, "0 open items"}, Case{2, "2 open items"},
                             Case{12, "12 open items"}}) {
        EXPECT_EQ(HaloChecklistContent::titleFor(each.openCount), each.title) << each.openCount;
    }
    auto checklist = checklistOf(2, 2);
    // The title counts what is still open, not what was sent: two open items less the one marked
    // done here gives "1 open item".
    checklist.done.insert(Whisper::Ref::task("t0"));
    const auto content = HaloChecklistContent::make(checklist);
    EXPECT_EQ(content.title, "1 open item");
    EXPECT_EQ(content.meta, "Acme renewal \u00B7 in 2 min");
}

// The note is the open count, less done and snoozed items, less the open rows on the card. With
// seven items and t0 done, six are open; five rows are drawn but one of them is the done row, so
// four open ones show and 6 - 4 = 2 remain. With t0 and t1 snoozed, five are open and all five
// fit, so there is no note at all rather than a zero.
TEST(HaloChecklistCard, TheOverflowNoteCountsTheOpenItemsTheCardDoesNotShow) {
    struct Case {
        const char* name;
        int whispers;
        std::int64_t openItemCount;
        std::vector<std::string> done;
        std::vector<std::string> snoozed;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {"every item shown", 3, 3, {}, {}, std::nullopt},
        {"no items", 0, 0, {}, {}, std::nullopt},
        {"seven items, five rows", 7, 7, {}, {}, "2 more in Orvik"},
        {"three rows of twelve items", 3, 12, {}, {}, "9 more in Orvik"},
        {"a done row is shown but no longer open", 3, 7, {"t1"}, {}, "4 more in Orvik"},
        {"a done row among seven", 7, 7, {"t0"}, {}, "2 more in Orvik"},
        {"snoozed items are neither shown nor open", 7, 7, {}, {"t0", "t1"}, std::nullopt},
    };
    for (const Case& each : cases) {
        auto checklist = checklistOf(each.whispers, each.openItemCount);
        for (const auto& id : each.done) {
            checklist.done.insert(Whisper::Ref::task(id));
        }
        for (const auto& id : each.snoozed) {
            checklist.snoozed.insert(Whisper::Ref::task(id));
        }
        EXPECT_EQ(HaloChecklistContent::make(checklist).overflowNote, each.note) << each.name;
    }
}

TEST(HaloChecklistCard, SourceDatesAreReadAndWrittenInUtcWhateverTheLocalZone) {
    const char* saved = std::getenv("TZ");
    // The value is copied before setenv runs, since the pointer from getenv may no longer be valid
    // once the environment changes. An unset variable is kept apart from an empty one so that it
    // can be unset again at the end.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    // This zone is 14 hours ahead of UTC, so its midnight on 3 March is still 2 March in UTC.
    // Reading the date in one zone and writing it in the other would therefore show the wrong day.
    setenv("TZ", "Pacific/Kiritimati", 1);
    // The C library takes up the changed variable here; the same call is needed again after the
    // old value is put back.
    tzset();
    struct Case {
        std::optional<std::string> source;
        std::optional<std::string> shown;
    };
    // Only a real calendar day in year-month-day form gives text. The slashed form, 30 February,
    // an empty string and a missing date all give nothing, and the byline then leaves the date
    // out.
    for (const Case& each :
         {Case{"2026-03-03", "Tue 3 Mar"}, Case{"2026-12-31", "Thu 31 Dec"}, Case{"03/03/2026", std::nullopt},
          Case{"2026-02-30", std::nullopt}, Case{"", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        EXPECT_EQ(HaloChecklistContent::sourceDateText(each.source), each.shown)
            << each.source.value_or("(none)");
    }
    // The zone belongs to the whole process, so it must be restored for the tests that run later.
    // The checks above are EXPECT rather than ASSERT, which means a mismatch does not return early
    // and skip this step.
    if (before) {
        setenv("TZ", before->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// Parts are joined by a middle dot in the order speaker, date, then quote or "done today". An
// overdue commitment says "You" even though a speaker is given, while a deal risk keeps the
// speaker's name. Absent parts take their separator with them, but an empty speaker counts as
// present and leaves a leading separator.
TEST(HaloChecklistCard, TheBylineJoinsWhoWhenAndTheQuoteOrDoneToday) {
    using Kind = Whisper::Kind;
    struct Case {
        const char* label;
        Whisper whisper;
        bool done;
        std::string byline;
    };
    const std::vector<Case> cases = {
        {"an overdue commitment of another speaker",
         checklistWhisper("a", Kind::overdueCommitment, "Dana", "2026-03-03"), false,
         "You \u00B7 Tue 3 Mar \u00B7 \u201CI'll send it over a\u201D"},
        {"no speaker and no date", checklistWhisper("b"), false, "\u201CI'll send it over b\u201D"},
        {"a rejected date is left out", checklistWhisper("c", Kind::dealRisk, "Dana", "03/03/2026"), false,
         "Dana \u00B7 \u201CI'll send it over c\u201D"},
        {"an empty speaker still counts", checklistWhisper("d", Kind::droppedCommitment, ""), false,
         " \u00B7 \u201CI'll send it over d\u201D"},
        {"done", checklistWhisper("e", Kind::dealRisk, "Dana"), true, "Dana \u00B7 done today"},
        {"done alone", checklistWhisper("f"), true, "done today"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(HaloChecklistContent::byline(each.whisper, each.done), each.byline) << each.label;
    }
    // An empty quote is not treated as missing: the pair of quotation marks stays.
    auto emptyQuote = checklistWhisper("g");
    emptyQuote.quote.clear();
    EXPECT_EQ(HaloChecklistContent::byline(emptyQuote, false), "\u201C\u201D");
}

TEST(HaloChecklistCard, RowActionsOpenTheLinkOrSnoozeTheItem) {
    std::vector<std::string> opened;
    std::vector<std::string> snoozed;
    const auto onOpen = [&](const std::string& link) { opened.push_back(link); };
    const auto onSnooze = [&](const Whisper::Ref& ref) { snoozed.push_back(ref.id); };
    struct Case {
        const char* label;
        Whisper::Kind kind;
        std::optional<std::string> link;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"a deal risk with a link", Whisper::Kind::dealRisk, "/m/1", {"Open deal", "Snooze"}},
        {"a task with a link", Whisper::Kind::droppedCommitment, "/m/1", {"Open task", "Snooze"}},
        {"no link", Whisper::Kind::overdueCommitment, std::nullopt, {"Snooze"}},
    };
    for (const auto& each : cases) {
        // The row is built directly instead of through a checklist, so that each case can set its
        // own link, including none.
        const HaloChecklist::Row row{checklistWhisper("x", each.kind), false, false, each.link};
        const auto actions = HaloChecklistContent::actions(row, onOpen, onSnooze);
        std::vector<std::string> titles;
        for (const auto& action : actions) {
            titles.push_back(action.title);
            // The link action is the primary one and Snooze is not. Without a link Snooze stands
            // alone and still does not become primary.
            EXPECT_EQ(action.isPrimary, action.title != "Snooze") << each.label;
            action.perform();
        }
        EXPECT_EQ(titles, each.titles) << each.label;
    }
    // The totals run over the three cases: two of them have a link, and all three offer Snooze for
    // the same item x.
    EXPECT_EQ(opened, (std::vector<std::string>{"/m/1", "/m/1"}));
    EXPECT_EQ(snoozed, (std::vector<std::string>{"x", "x", "x"}));
}

// The content keeps the label apart from the item's text, which lets the view draw it as a strong
// first run. The tick's accessible name joins both with a space, so it reads the same as the
// visible line.
TEST(HaloChecklistCard, ADealRiskLineLeadsWithItsLabelAndSoDoesItsTick) {
    auto checklist = checklistOf(0, 1);
    checklist.nudge.whispers.push_back(checklistWhisper("r", Whisper::Kind::dealRisk));
    const auto row = HaloChecklistContent::make(checklist).rows.at(0);
    EXPECT_EQ(row.linePrefix, "Deal risk.");
    EXPECT_EQ(row.tickLabel, "Deal risk. Send the pricing sheet r");

    HaloChecklistView view;
    view.setValue(checklist, {});
    const auto& shown = *view.rows().at(0);
    EXPECT_EQ(shown.line().plainText(), "Deal risk. Send the pricing sheet r");
    EXPECT_TRUE(shown.line().runs().front().strong);
    EXPECT_EQ(shown.tick().accessibleName().toStdString(), "Deal risk. Send the pricing sheet r");
}

TEST(HaloChecklistCard, SevenRowsDrawFiveAndOnlyTheLaterOnesCarryARule) {
    HaloChecklistView view;
    view.setValue(checklistOf(7, 7), {});
    // This has to stop the test on failure, because the comparison below expects exactly five
    // flags.
    ASSERT_EQ(view.rows().size(), 5u);
    std::vector<bool> ruled;
    for (const auto* row : view.rows()) {
        ruled.push_back(row->isRuled());
    }
    EXPECT_EQ(ruled, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(view.overflowNote().text().toStdString(), "2 more in Orvik");
    // The view itself is never shown, so isVisible would be false in any case. isVisibleTo asks
    // whether the label would appear if the view did.
    EXPECT_TRUE(view.overflowNote().isVisibleTo(&view));

    // Setting an empty checklist on the same view must remove the earlier rows and hide the note
    // again.
    view.setValue(checklistOf(0, 0), {});
    EXPECT_TRUE(view.rows().empty());
    EXPECT_FALSE(view.overflowNote().isVisibleTo(&view));
}

TEST(HaloChecklistCard, TicksAndLinksAnswerOncePerClickAndInFlightDisablesEveryOpenRowButNotDone) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onTick = [&](const Whisper::Ref& ref) { fired.push_back("tick " + ref.id); };
    answers.onSnooze = [&](const Whisper::Ref& ref) { fired.push_back("snooze " + ref.id); };
    answers.onOpenLink = [&](const std::string& link) { fired.push_back("open " + link); };
    answers.onDone = [&] { fired.push_back("done"); };
    auto checklist = checklistOf(3, 3);
    checklist.done.insert(Whisper::Ref::task("t2"));
    HaloChecklistView view;
    view.setValue(checklist, answers);
    // A copy of the row pointers, used for the clicks and compared with the view's rows after the
    // second setValue.
    const auto rows = view.rows();
    rows[0]->tick().click();
    rows[0]->links().at(0)->click();
    rows[1]->links().at(1)->click();
    // The row for t2 is done, so this click must add nothing to the fired list.
    rows[2]->tick().click();
    view.actionRow().buttons().at(0)->click();
    EXPECT_EQ(fired, (std::vector<std::string>{"tick t0", "open /meetings/m-1", "snooze t1", "done"}))
        << "a done row's tick does not react";
    EXPECT_TRUE(rows[2]->links().empty());
    EXPECT_EQ(rows[2]->byline().plainText(), "done today");

    fired.clear();
    // Only t1 is being saved, yet the ticks and links of the other rows are disabled too. Done in
    // the action row stays live, so the card can still be dismissed while a save runs.
    checklist.inFlight = Whisper::Ref::task("t1");
    view.setValue(checklist, answers);
    EXPECT_EQ(view.rows(), rows) << "the same items keep their rows";
    for (const auto* row : view.rows()) {
        EXPECT_FALSE(row->tick().isEnabled());
        for (const auto* link : row->links()) {
            EXPECT_FALSE(link->isEnabled());
        }
    }
    // A disabled Qt button ignores click(), so from these three clicks only "done" may be
    // recorded.
    rows[0]->tick().click();
    rows[0]->links().at(0)->click();
    view.actionRow().buttons().at(0)->click();
    EXPECT_EQ(fired, (std::vector<std::string>{"done"}));
}

TEST(HaloChecklistCard, TheErrorLineShowsOnlyAfterAFailedSaveAndTheMetaStaysOnOneLine) {
    auto checklist = checklistOf(2, 2);
    HaloChecklistView view;
    view.setValue(checklist, {});
    EXPECT_FALSE(view.errorLine().isVisibleTo(&view));
    checklist.showsError = true;
    // A title of 200 wide letters cannot fit on the card. The width must stay at 560 and the meta
    // line must be cut with an ellipsis instead of widening the card.
    checklist.nudge.title = std::string(200, 'W');
    view.setValue(checklist, {});
    EXPECT_TRUE(view.errorLine().isVisibleTo(&view));
    EXPECT_EQ(view.errorLine().text().toStdString(), "Couldn't save. Try again.");
    EXPECT_EQ(view.sizeHint().width(), 560);
    view.resize(view.sizeHint());
    // Because the view is never shown, the layout is run by hand so that the label has its final
    // width before its displayed text is read.
    view.layout()->activate();
    EXPECT_TRUE(view.metaLabel().displayedText().endsWith(QChar(0x2026)));
}

TEST(HaloChecklistCard, RendersInLightAndDarkAndTheSameValueGivesTheSameBytes) {
    // A factory rather than one view, so each render starts from a newly built card and equal
    // bytes cannot come from a reused widget.
    const auto make = [] {
        // Seven open items with three rows, one of them done, also brings the note into the
        // picture: six are open, two of those are shown, and four are left over.
        auto checklist = checklistOf(0, 7);
        checklist.nudge.whispers = {
            checklistWhisper("a", Whisper::Kind::overdueCommitment, "Dana", "2026-03-03"),
            checklistWhisper("b", Whisper::Kind::dealRisk, "Sam"),
            checklistWhisper("c"),
        };
        // This is item c, marked done below, so the wrapped text and the done state are drawn in
        // the same row.
        checklist.nudge.whispers[2].text =
            "A long item that needs more than one line at the card's width because "
            "it goes on about the pricing "
            "sheet, the contract and the renewal date";
        checklist.done.insert(Whisper::Ref::task("c"));
        checklist.showsError = true;
        auto view = std::make_unique<HaloChecklistView>();
        view->setValue(checklist, {});
        return view;
    };
    const auto light = renderCard("checklist", make, 560, ColorScheme::light).png;
    const auto dark = renderCard("checklist", make, 560, ColorScheme::dark).png;
    // Two empty images would compare equal, so the byte comparisons below mean something only once
    // both are known to hold data.
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    EXPECT_NE(light, dark);
    EXPECT_EQ(renderCard("checklist", make, 560, ColorScheme::light).png, light);
    EXPECT_EQ(renderCard("checklist", make, 560, ColorScheme::dark).png, dark);
    // The image has two pixels per layout unit: 560 * 2 = 1120.
    EXPECT_EQ(QImage::fromData(light, "PNG").width(), 1120);
}

}  // namespace
}  // namespace ruzovired
