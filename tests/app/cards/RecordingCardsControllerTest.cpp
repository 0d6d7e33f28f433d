/*
 * Drives the real controller with the application's cards over a fake model and a hand-moved
 * clock, to check the path from a published surface to the card on the panel and back. The fixture
 * starts a controller for each test, which then publishes a recording or a note, casts the shown
 * card to the expected view and reads it. Clicks go the other way and are counted as named calls
 * on the model.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/halo/HaloControllerFixture.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/cards/notes/HaloUndoButton.h"
#include "halo/cards/notes/HaloUpdatedHairline.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStopView.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloButton.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// The panel's controller over the fake model, showing the application's real cards.
class RecordingCardsOnThePanel : public ::testing::Test {
  protected:
    void SetUp() override {
        HaloCardEnvironment cards{[this] { return fixture.wallNow; }, *ZoneCalendar::named("UTC"),
                                  [this] {
                                      // Each scheduler handed out is also kept here, so the cards
                                      // that ask for one get manual timers rather than real ones.
                                      auto scheduler = std::make_shared<ManualHaloDelayScheduler>();
                                      schedulers.push_back(scheduler);
                                      return std::shared_ptr<HaloDelayScheduler>(scheduler);
                                  },
                                  nullptr};
        auto env = fixture.environment();
        // The card factory has to be in the environment before the controller is built from it.
        env.cards = std::make_shared<HaloCardViewFactory>(cards);
        controller = std::make_unique<HaloController>(fixture.model, env);
        controller->start();
    }

    template <typename View>
    View* shown() const {
        // Null when no card is up or when it is of another class, which is why the tests assert
        // the pointer before using it.
        return dynamic_cast<View*>(controller->shownCard());
    }

    static HaloRecording recording() {
        HaloRecording value;
        value.meetingExternalId = "meeting-1";
        value.title = "Weekly sync";
        value.platform = ConferencingPlatform::zoom;
        return value;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the model it
    // refers to and the scheduler list its cards' environment uses still exist.
    testing::HaloControllerFixture fixture;
    std::vector<std::shared_ptr<ManualHaloDelayScheduler>> schedulers;
    std::unique_ptr<HaloController> controller;
};

TEST_F(RecordingCardsOnThePanel, StopOnThePillAsksAndWritingUpShowsTheReceipt) {
    // 3725 seconds is one hour (3600), two minutes (120) and five seconds, hence 1:02:05 on both
    // the pill and the stop card.
    fixture.model.haloLive().update(3725, VUMeterReadings{}, false);
    fixture.model.panelState = PanelState(PanelState::Recording{3725, {}});
    fixture.model.publish(recording());
    auto* pill = shown<HaloPillView>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->clock().text(), QStringLiteral("1:02:05"));
    pill->stopButton().click();
    auto* stop = shown<HaloStopView>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->elapsedLine().text(), QStringLiteral("1:02:05"));
    EXPECT_EQ(controller->lastFrame()->width(), 392);
    stop->answerButton("Stop & write up")->click();
    EXPECT_EQ(fixture.model.count("stopRecording requested"), 1);
    // The click on its own only records the request in the fake model. Publishing no surface plays
    // the model's part of ending the recording, and that brings up the receipt.
    fixture.model.publish(std::nullopt);
    auto* receipt = shown<HaloSentView>();
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->titleLine().text(), QStringLiteral("Sent to Orvik"));
}

TEST_F(RecordingCardsOnThePanel, NewLiveValuesUpdateThePillInPlace) {
    fixture.model.publish(recording());
    auto* pill = shown<HaloPillView>();
    ASSERT_NE(pill, nullptr);
    // Taken after the first card is up, so an equal count later proves that the live update built
    // no new root. The unchanged pointer shows the same for the view.
    const int roots = controller->rootsCreated();
    fixture.model.haloLive().update(
        61, VUMeterReadings{ChannelReading::unavailable(), ChannelReading::level(1)}, false);
    EXPECT_EQ(shown<HaloPillView>(), pill);
    EXPECT_EQ(controller->rootsCreated(), roots);
    EXPECT_EQ(pill->clock().text(), QStringLiteral("1:01"));
    EXPECT_TRUE(pill->value().isWarning());
}

TEST_F(RecordingCardsOnThePanel, TheUpdateNotesBarFollowsTheControllersDwell) {
    fixture.model.publish(HaloSurface(HaloUpdatedNote{"2.5.0", {"A"}}));
    auto* note = shown<HaloUpdatedView>();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->showsCard());
    EXPECT_DOUBLE_EQ(note->hairline().fraction(), 1.0);
    // Two of the eight seconds are gone, so 1 - 2/8 leaves 0.75 of the bar. The hairline is
    // refreshed by hand, so the test doesn't wait for a frame.
    fixture.clock.advanceTo(fixture.clock.now() + 2);
    note->hairline().refresh();
    EXPECT_DOUBLE_EQ(note->hairline().fraction(), 0.75) << "2 s of the 8 s dwell";
}

TEST_F(RecordingCardsOnThePanel, TheAutoStopNoteCountsToItsDeadlineAndUndoReachesTheModel) {
    RecordingAutoStop stop{AutoStopReason::callEnded, Uuid::random(), std::nullopt, std::string(" Zoom ")};
    // The deadline is 9.2 seconds away and the note says 10, so a part of a second counts as a
    // whole one. The spaces around the app's name are there to be trimmed from the reason line.
    fixture.model.publish(HaloSurface(HaloAutoStopNote{stop, fixture.wallNow + 9200ms}));
    auto* note = shown<HaloAutoStopNoteView>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->secondsLeft(), 10);
    EXPECT_EQ(note->reasonLine().text(), QStringLiteral("\u00B7 Zoom call ended"));
    note->undoButton().click();
    EXPECT_EQ(fixture.model.count("undoAutoStopFromHalo"), 1);
}

}  // namespace
}  // namespace ruzovired
