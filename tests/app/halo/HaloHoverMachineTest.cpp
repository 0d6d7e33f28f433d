/*
 * Pins the timing of hover expansion and collapse in manual time, without waiting. Tests feed
 * pointer crossings to the machine, which queues jobs on a ManualHaloClock; advancing the clock
 * runs the jobs that fall due, and their effects reach RecordingHoverSink as strings stamped with
 * the time. Comparing whole lists checks order, times and the absence of extra calls together.
 * Nothing takes a job off the clock, so a later crossing or a reset has to make queued jobs stale
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "ManualHaloClock.h"
#include "halo/hover/HaloHoverMachine.h"
#include "halo/hover/HaloHoverSink.h"

namespace ruzovired {
namespace {

using testing::ManualHaloClock;

// Records what the machine asks of the panel, stamped with the manual clock.
class RecordingHoverSink final : public HaloHoverSink {
  public:
    explicit RecordingHoverSink(const ManualHaloClock& clock) : clock_(clock) {}

    bool showsRecording() const override { return recording; }
    bool showsStopStage() const override { return stopStage; }
    void hoverFlagsChanged(bool isHovered, bool isHoverContentVisible, double fadeSeconds) override {
        // Two decimals absorb floating-point error in summed delays, so 0.14 + 0.08 prints as 0.22
        // and exact string comparison works.
        effects.push_back(fmt::format("{:.2f} hovered={} content={} fade={:.2f}", clock_.now(), isHovered,
                                      isHoverContentVisible, fadeSeconds));
    }
    void refitToContent(bool animate) override {
        effects.push_back(fmt::format("{:.2f} refit animate={}", clock_.now(), animate));
    }

    bool recording = true;
    bool stopStage = false;
    std::vector<std::string> effects;

  private:
    const ManualHaloClock& clock_;
};

class HaloHover : public ::testing::Test {
  protected:
    HaloHoverMachine::Operations operations() {
        return {[this] { return clock.now(); },
                [this](double seconds, HaloHoverMachine::Job job) { clock.after(seconds, std::move(job)); },
                [this] { return reduceMotion; }};
    }
    // One second covers the 0.14 intent delay and the 0.08 content delay, so the pill ends fully
    // expanded. Clearing the effects leaves the list to what the test does next.
    void expandFully() {
        machine.pointerHover(true);
        clock.advanceTo(clock.now() + 1);
        sink.effects.clear();
    }

    // Declared first because members are built in order: the sink keeps a reference to the clock,
    // and the machine takes the sink and callbacks that read clock and reduceMotion.
    ManualHaloClock clock;
    bool reduceMotion = false;
    RecordingHoverSink sink{clock};
    HaloHoverMachine machine{operations(), sink};
};

TEST_F(HaloHover, EnteringAndLeavingWithinTheIntentDelayChangesNothing) {
    machine.pointerHover(true);
    clock.advanceTo(0.1);
    machine.pointerHover(false);
    // Runs well past 0.14, when the job queued by the entry comes due, to show that leaving at 0.1
    // took away its effect.
    clock.advanceTo(2);
    EXPECT_TRUE(sink.effects.empty());
    EXPECT_FALSE(machine.isShown());
    EXPECT_FALSE(machine.pending());
}

TEST_F(HaloHover, EnteringExpandsTheFrameAtTheIntentDelayAndFadesTheContentInAfterwards) {
    machine.pointerHover(true);
    ASSERT_TRUE(machine.pending());
    EXPECT_EQ(*machine.pending(), (HaloHoverMachine::Pending{true, 0.14}));
    clock.advanceTo(2);
    // The frame grows at 0.14 with the content still hidden; the content fades in 0.08 later, at
    // 0.22.
    EXPECT_EQ(sink.effects, (std::vector<std::string>{
                                "0.14 hovered=true content=false fade=0.00",
                                "0.14 refit animate=true",
                                "0.22 hovered=true content=true fade=0.20",
                            }));
    EXPECT_TRUE(machine.isShown());
}

TEST_F(HaloHover, LeavingFadesTheContentOutAtTheGraceDelayAndCollapsesAfterTheFade) {
    struct Case {
        const char* name;
        bool reduceMotion;
        std::vector<std::string> effects;
    };
    // The grace delay is 0.35 in both cases, and the frame waits for the fade to end: 0.35 + 0.12
    // = 0.47 with full motion, 0.35 + 0.15 = 0.50 with reduced motion. The content flag goes back
    // to true with the collapse, since that is its value at rest.
    const std::vector<Case> cases = {
        {"full motion",
         false,
         {"0.35 hovered=true content=false fade=0.12", "0.47 hovered=false content=true fade=0.00",
          "0.47 refit animate=true"}},
        {"reduce motion",
         true,
         {"0.35 hovered=true content=false fade=0.15", "0.50 hovered=false content=true fade=0.00",
          "0.50 refit animate=false"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Expanded a second before the pointer leaves at 0.
        ManualHaloClock leaveClock(-1);
        RecordingHoverSink leaveSink(leaveClock);
        const bool reduce = c.reduceMotion;
        HaloHoverMachine leaving(
            {[&] { return leaveClock.now(); },
             [&](double s, HaloHoverMachine::Job job) { leaveClock.after(s, std::move(job)); },
             [&] { return reduce; }},
            leaveSink);
        // Entered at -1, the pill expands at -0.86 and has its content by -0.78 at the latest, so
        // the leave at 0 starts from a settled state.
        leaving.pointerHover(true);
        leaveClock.advanceTo(0);
        ASSERT_TRUE(leaving.isHovered() && leaving.isHoverContentVisible());
        leaveSink.effects.clear();

        leaving.pointerHover(false);
        leaveClock.advanceTo(2);
        EXPECT_EQ(leaveSink.effects, c.effects);
        EXPECT_FALSE(leaving.isShown());
    }
}

TEST_F(HaloHover, ComingBackWithinTheGraceDelayKeepsThePillExpanded) {
    expandFully();
    machine.pointerHover(false);
    // 0.3 is still inside the 0.35 grace delay. The return undoes the leave, and as the pill never
    // collapsed there is nothing to expand again.
    clock.advanceTo(clock.now() + 0.3);
    machine.pointerHover(true);
    clock.advanceTo(clock.now() + 2);
    EXPECT_TRUE(sink.effects.empty());
    EXPECT_TRUE(machine.isHovered());
}

TEST_F(HaloHover, CrossingsOffTheRecordingPillOrUnderTheStopCardAreIgnored) {
    sink.stopStage = true;
    machine.pointerHover(true);
    sink.stopStage = false;
    sink.recording = false;
    machine.pointerHover(true);
    // setHovered skips the intent delay but is held to the same recording check; the generation
    // staying at 0 shows that ignored crossings are not counted.
    machine.setHovered(true);
    clock.advanceTo(2);
    EXPECT_TRUE(sink.effects.empty());
    EXPECT_EQ(machine.crossingGeneration(), 0U);
}

TEST_F(HaloHover, ACollapseStartedBeforeTheFadeInMakesTheFadeInStale) {
    // setHovered expands at once and leaves the fade-in due at 0.08. The collapse begins at 0.05
    // with the content still hidden, so no fade-out is reported, yet the frame still waits its
    // 0.12 and shrinks at 0.17.
    machine.setHovered(true);
    clock.advanceTo(0.05);
    machine.setHovered(false);
    clock.advanceTo(2);
    EXPECT_EQ(sink.effects, (std::vector<std::string>{
                                "0.00 hovered=true content=false fade=0.00",
                                "0.00 refit animate=true",
                                "0.17 hovered=false content=true fade=0.00",
                                "0.17 refit animate=true",
                            }));
}

TEST_F(HaloHover, ReEnteringDuringTheCollapseShrinksThenGrowsAgain) {
    expandFully();
    const double left = clock.now();
    machine.pointerHover(false);
    clock.advanceTo(left + 0.35 + 0.05);  // fade-out under way
    machine.pointerHover(true);
    clock.advanceTo(left + 3);
    // Counted from left: content out at 0.35, collapse and refit at 0.47, expansion and refit at
    // 0.40 + 0.14 = 0.54, content in at 0.62. That is six effects, with the shrink finished before
    // the growth starts. substr(5) drops the four-character time and its space.
    EXPECT_EQ(sink.effects.size(), 6U);
    EXPECT_EQ(sink.effects[1].substr(5), "hovered=false content=true fade=0.00") << sink.effects[1];
    EXPECT_EQ(sink.effects[3].substr(5), "hovered=true content=false fade=0.00") << sink.effects[3];
    EXPECT_EQ(sink.effects[5].substr(5), "hovered=true content=true fade=0.20") << sink.effects[5];
}

TEST_F(HaloHover, ResetReturnsToRestAtOnceAndMakesEveryPendingJobStale) {
    machine.pointerHover(true);
    clock.advanceTo(0.15);
    // The reset falls between the growth at 0.14 and the fade-in due at 0.22, which must then do
    // nothing. It reports the resting flags without a fade and asks for no refit.
    machine.resetHover();
    clock.advanceTo(2);
    EXPECT_EQ(sink.effects, (std::vector<std::string>{
                                "0.14 hovered=true content=false fade=0.00",
                                "0.14 refit animate=true",
                                "0.15 hovered=false content=true fade=0.00",
                            }));
    EXPECT_FALSE(machine.isShown());
    EXPECT_FALSE(machine.pending());
}

TEST_F(HaloHover, AJobThatOutlivesTheMachineDoesNothing) {
    ManualHaloClock outliving;
    RecordingHoverSink outlivingSink(outliving);
    {
        HaloHoverMachine shortLived(
            {[&] { return outliving.now(); },
             [&](double s, HaloHoverMachine::Job job) { outliving.after(s, std::move(job)); },
             [] { return false; }},
            outlivingSink);
        // The intent job is still queued on the clock when the scope destroys the machine, so it
        // runs later with no machine behind it and has to notice that itself.
        shortLived.pointerHover(true);
    }
    outliving.advanceTo(2);
    EXPECT_TRUE(outlivingSink.effects.empty());
}

TEST(HaloMotionPlans, EachDirectionAndMotionSettingHasItsPlan) {
    // The arguments are the direction, true for entering, and the reduce-motion setting. The plans
    // agree with the timelines above: 0.08 separates the growth from the fade-in, and the last
    // value holds the collapse back for as long as the fade-out lasts.
    EXPECT_EQ(HaloMotion::plan(true, false), (HaloMotion::Plan{true, 0.08, 0.2, 0}));
    EXPECT_EQ(HaloMotion::plan(false, false), (HaloMotion::Plan{true, 0, 0.12, 0.12}));
    EXPECT_EQ(HaloMotion::plan(true, true), (HaloMotion::Plan{false, 0, 0.15, 0}));
    EXPECT_EQ(HaloMotion::plan(false, true), (HaloMotion::Plan{false, 0, 0.15, 0.15}));
    EXPECT_FLOAT_EQ(HaloMotion::resizeCurve.c1y, 0.9F);
    EXPECT_EQ(HaloMotion::resizeDuration, 0.4);
    EXPECT_EQ(HaloMotion::spring.dampingFraction, 0.88);
}

}  // namespace
}  // namespace ruzovired
