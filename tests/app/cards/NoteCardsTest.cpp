/*
 * Drives the auto-stop note and the update note as real widgets and checks what they show, what
 * they say to accessibility tools and which callbacks they run. Time is held by the tests: a clock
 * lambda gives the current instant and a manual scheduler runs a tick only when a test calls fire.
 * A test therefore sets the value, shows the view, moves the clock, fires, and then reads the
 * result. Showing and hiding matter, because pending ticks exist only while a live view is shown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QEnterEvent>

#include "appearance/AppearanceService.h"
#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/cards/notes/HaloUndoButton.h"
#include "halo/cards/notes/HaloUpdatedHairline.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Instant = HaloAutoStopNoteView::Instant;

// Deadlines and clock readings are offsets from this one instant, so no result depends on the
// machine's clock.
const Instant kNoteNow{std::chrono::seconds(1'800'000'000)};

// The default freezes the note at kNoteNow. Passing std::nullopt leaves the value without a time,
// and the view then reads the clock it was constructed with.
HaloAutoStopNoteView::Value noteDue(std::chrono::milliseconds ahead,
                                    std::optional<Instant> fixed = kNoteNow) {
    HaloAutoStopNoteView::Value value;
    value.reason = "Zoom call ended";
    value.deadline = kNoteNow + ahead;
    value.now = fixed;
    return value;
}

TEST(AutoStopNoteView, AFixedTimeIsDrawnOnceAndNeverTicks) {
    HaloAutoStopNoteView note;
    note.setValue(noteDue(400ms));
    note.show();
    // The 0.4 s left rounds up to 1, and the bar follows the rounded count: 1 of 10 gives 0.1, not
    // 0.04.
    EXPECT_EQ(note.secondsLeft(), 1);
    EXPECT_DOUBLE_EQ(note.bar().fraction(), 0.1);
    EXPECT_FALSE(note.isTicking());
    EXPECT_EQ(note.undoButton().accessibleName(), QStringLiteral("Undo, 1 seconds left"));
    EXPECT_EQ(note.reasonLine().text(), QStringLiteral("\u00B7 Zoom call ended"));
    EXPECT_EQ(note.accessibleName(), QStringLiteral("Recording stopped. Zoom call ended"));
}

TEST(AutoStopNoteView, LiveItTicksEachSecondOnlyWhileShownAndUndoAnswersAtZero) {
    // The view's clock captures this variable by reference, so assigning to it moves time for the
    // note without another setValue.
    Instant clock = kNoteNow;
    auto ticks = std::make_shared<ManualHaloDelayScheduler>();
    HaloAutoStopNoteView note([&clock] { return clock; }, ticks);
    int undos = 0;
    auto value = noteDue(9200ms, std::nullopt);
    value.onUndo = [&undos] { ++undos; };
    note.setValue(value);
    // Setting a value on a hidden note computes the count and the bar at once but schedules
    // nothing; the first tick is queued by show.
    EXPECT_FALSE(ticks->hasPending()) << "hidden";
    EXPECT_EQ(note.secondsLeft(), 10);
    EXPECT_DOUBLE_EQ(note.bar().fraction(), 1.0);
    note.show();
    ASSERT_TRUE(ticks->hasPending());
    // The scheduler's delays are in seconds, so 1.0 is one tick a second.
    EXPECT_EQ(ticks->pendingDelay(), 1.0);

    struct Step {
        std::chrono::milliseconds at;
        long long seconds;
    };
    // The deadline is 9200 ms ahead. At 1000 ms, 8200 ms are left and round up to 9; at 8800 ms
    // the last 400 ms still count as 1; at 9300 ms the deadline has passed and the count stays at
    // 0 rather than going negative.
    for (const auto& step :
         std::vector<Step>{{1000ms, 9}, {2000ms, 8}, {8800ms, 1}, {9300ms, 0}, {12000ms, 0}}) {
        clock = kNoteNow + step.at;
        // Each fire has to leave a new tick pending, or the next round of the loop stops here.
        ASSERT_TRUE(ticks->fire());
        EXPECT_EQ(note.secondsLeft(), step.seconds) << step.at.count() << " ms";
        EXPECT_TRUE(ticks->hasPending()) << "it goes on ticking at 0; the model takes the note down";
    }
    EXPECT_EQ(note.undoButton().accessibleName(), QStringLiteral("Undo, 0 seconds left"));
    note.undoButton().click();
    EXPECT_EQ(undos, 1);

    note.hide();
    EXPECT_FALSE(ticks->hasPending());
    EXPECT_FALSE(note.isGliding());
    // Turning the clock back leaves 9.2 + 5 = 14.2 s, which rounds up to 15. A count kept from
    // before the hide would still read 0.
    clock = kNoteNow - 5s;
    note.show();
    EXPECT_EQ(note.secondsLeft(), 15) << "the count is taken again when it shows";
    EXPECT_DOUBLE_EQ(note.bar().fraction(), 1.0) << "full until fewer than ten seconds are left";
    note.hide();
}

TEST(AutoStopNoteView, TheBarGlidesToEachNewWidthOverTheSecond) {
    Instant clock = kNoteNow;
    auto ticks = std::make_shared<ManualHaloDelayScheduler>();
    HaloAutoStopNoteView note([&clock] { return clock; }, ticks);
    note.setValue(noteDue(5000ms, std::nullopt));
    note.show();
    // The first width is in place as soon as the note shows: 5 of 10 seconds is 0.5. Only the
    // later change to 4 seconds starts a glide, and hiding ends it.
    EXPECT_DOUBLE_EQ(note.bar().fraction(), 0.5);
    clock = kNoteNow + 1s;
    ticks->fire();
    EXPECT_TRUE(note.isGliding());
    EXPECT_EQ(note.secondsLeft(), 4);
    note.hide();
    EXPECT_FALSE(note.isGliding());
}

TEST(AutoStopNoteView, ForcedHoverDrawsTheHoveredUndo) {
    HaloAutoStopNoteView note;
    auto value = noteDue(3s);
    EXPECT_FALSE(note.undoButton().drawsHovered());
    value.forceUndoHover = true;
    note.setValue(value);
    EXPECT_TRUE(note.undoButton().drawsHovered());
}

TEST(AutoStopNoteView, BuiltFromTheControllersInputItTakesTheReasonDeadlineAndUndo) {
    // Here present, not setValue, fills the note: the deadline comes from the surface and the undo
    // callback from the answers. The note is never shown, so the count of 5 is taken without any
    // tick.
    HaloCardInput input;
    input.kind = HaloRootKind::autoStopNote;
    input.autoStopReason = "Meeting ended";
    RecordingAutoStop stop{AutoStopReason::callEnded, Uuid::random(), std::nullopt, std::string("Zoom")};
    input.surface = HaloAutoStopNote{stop, kNoteNow + 5s};
    int undos = 0;
    input.answers.onUndo = [&undos] { ++undos; };
    Instant clock = kNoteNow;
    HaloAutoStopNoteView note([&clock] { return clock; });
    note.present(input);
    EXPECT_EQ(note.secondsLeft(), 5);
    note.undoButton().click();
    EXPECT_EQ(undos, 1);
}

// The remaining callback returns a fixed copy of its argument; tests that need a moving value
// replace it with their own lambda.
HaloUpdatedView::Value updateWithLines(std::vector<std::string> lines, double remaining = 1) {
    HaloUpdatedView::Value value;
    value.note = HaloUpdatedNote{"2.5.0", std::move(lines)};
    value.remaining = [remaining] { return remaining; };
    return value;
}

TEST(UpdateNoteView, LinesMakeTheCardWithABulletEachEvenWhenEqual) {
    HaloUpdatedView view;
    view.setValue(updateWithLines({"Same", "Same",
                                   "A longer line that wraps onto a second line inside the card "
                                   "because it goes on and on"}));
    EXPECT_TRUE(view.showsCard());
    EXPECT_EQ(view.sizeHint().width(), 392);
    ASSERT_EQ(view.bulletTexts().size(), 3U);
    EXPECT_EQ(view.bulletTexts()[0]->plainText(), view.bulletTexts()[1]->plainText());
    // Taking 32 and 14 off the card's 392 leaves 346 for the text of a bullet, and the long line
    // needs more than one line at that width.
    EXPECT_GT(view.bulletTexts()[2]->lineCount(392 - 32 - 14), 1) << "wraps, never cut";

    // The same view turns from card to row when the new value has no lines, so no state of the
    // card may linger.
    view.setValue(updateWithLines({}));
    EXPECT_FALSE(view.showsCard());
    EXPECT_EQ(view.sizeHint().height(), 44);
    EXPECT_EQ(view.rowHeadline().text(), QStringLiteral("Orvik updated to 2.5.0"));
}

TEST(UpdateNoteView, OnlyTheCardReportsThePointer) {
    std::vector<bool> hovers;
    auto value = updateWithLines({"A"});
    value.onHover = [&hovers](bool inside) { hovers.push_back(inside); };
    HaloUpdatedView view;
    view.setValue(value);
    // The events are sent straight to the view, so the test needs neither a real pointer nor a
    // shown window.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &enter);
    QCoreApplication::sendEvent(&view, &leave);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));

    // onHover is still set in this value, so the unchanged count of two shows that the row ignores
    // the pointer rather than lacking a callback.
    value.note.lines.clear();
    view.setValue(value);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(hovers.size(), 2U) << "the row has no hover";
}

TEST(UpdateNoteView, TheHairlineRedrawsWhatIsLeftEverySixteenMillisecondsOnlyWhileShownLive) {
    double left = 0.75;
    HaloUpdatedView::Value value = updateWithLines({"A"});
    // Captured by reference, so changing left is seen the next time the hairline asks, with no new
    // setValue.
    value.remaining = [&left] { return left; };
    auto frames = std::make_shared<ManualHaloDelayScheduler>();
    HaloUpdatedView view(frames);
    view.setValue(value);
    EXPECT_DOUBLE_EQ(view.hairline().fraction(), 0.75);
    EXPECT_FALSE(frames->hasPending());
    view.show();
    ASSERT_TRUE(frames->hasPending());
    EXPECT_EQ(frames->pendingDelay(), 0.016);
    left = 0.5;
    frames->fire();
    EXPECT_DOUBLE_EQ(view.hairline().fraction(), 0.5);
    view.hide();
    EXPECT_FALSE(frames->hasPending());
    EXPECT_FALSE(view.hairline().isTicking());

    struct Case {
        double remaining;
        double drawn;
    };
    // The drawn part is clamped to 0 through 1, and NaN counts as 0. NaN needs its own case
    // because every ordered comparison with it is false, so a plain clamp may let it through. The
    // view is hidden here, hence the direct call to refresh.
    for (const auto& c : std::vector<Case>{{1.5, 1}, {-0.2, 0}, {std::nan(""), 0}, {0.3, 0.3}}) {
        left = c.remaining;
        view.hairline().refresh();
        EXPECT_DOUBLE_EQ(view.hairline().fraction(), c.drawn) << c.remaining;
    }

    auto stillFrames = std::make_shared<ManualHaloDelayScheduler>();
    HaloUpdatedView still(stillFrames);
    // Snapshot rendering is switched on before the value is set and the view shown, so no frame is
    // ever queued.
    AppearanceService::setSnapshotRendering(&still, true);
    still.setValue(value);
    still.show();
    EXPECT_FALSE(still.hairline().isTicking());
    EXPECT_FALSE(stillFrames->hasPending()) << "a picture is drawn once";
}

}  // namespace
}  // namespace ruzovired
