/*
 * Checks the recording pill, the stop card and the sent receipt as live widgets, from what they
 * paint and lay out to what a click calls. The pill tests share a fixture whose input points at
 * live values and a window state: once the pill is presented, changes to those two reach it
 * without another present(), while a changed input is presented again. Two event filters count
 * paint and layout events, so tests that use them run the event loop before reading the counts.
 * The stop card is given a value directly or, in one test, the controller's input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>

#include "appearance/AppearanceService.h"
#include "halo/HaloWindowState.h"
#include "halo/cards/recording/HaloIconButton.h"
#include "halo/cards/recording/HaloOrvikMarker.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloPulseRing.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStatusDot.h"
#include "halo/cards/recording/HaloStopView.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/chrome/HaloButton.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/live/HaloLiveValues.h"
#include "halo/live/HaloObservedLevelBars.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

// Turns decibels into the linear amplitude a reading holds, by 10 to the power of dB/20: -10 dB
// gives about 0.316 and -40 dB gives 0.01. Equal arguments give equal floats, so tests can compare
// readings exactly.
VUMeterReadings pillLevels(double meDecibels, double themDecibels) {
    return VUMeterReadings{ChannelReading::level(static_cast<float>(std::pow(10.0, meDecibels / 20))),
                           ChannelReading::level(static_cast<float>(std::pow(10.0, themDecibels / 20)))};
}

// Counts the paint events each widget of a tree receives, with the regions they repaint.
class PaintLog : public QObject {
  public:
    // Watches the widgets that exist at this moment. A child created later has no filter and would
    // go unnoticed, so the log is made once the tree is built.
    explicit PaintLog(QWidget& root) {
        watch(&root);
        for (auto* child : root.findChildren<QWidget*>()) {
            watch(child);
        }
    }

    // Keyed by widget, with one region per paint event in order of arrival. A widget that was
    // never painted has no entry, which is what the count() and empty() checks rely on.
    std::map<QWidget*, std::vector<QRegion>> regions;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Both casts hold because the filter is installed on widgets alone and the type has
            // just been checked.
            regions[static_cast<QWidget*>(watched)].push_back(static_cast<QPaintEvent*>(event)->region());
        }
        // False lets the event go on to the widget, so logging doesn't stop the painting it
        // measures.
        return false;
    }

  private:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
};

// Counts the layout requests posted anywhere in a tree: each one lays the row out again.
class LayoutLog : public QObject {
  public:
    // As with the paint log, only widgets already in the tree are watched, the root included.
    explicit LayoutLog(QWidget& root) {
        root.installEventFilter(this);
        for (auto* child : root.findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }

    int requests = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt posts layout requests rather than sending them at once, so the count is right only
        // after the event loop has run.
        if (event->type() == QEvent::LayoutRequest) {
            ++requests;
        }
        return false;
    }
};

// Holds a presented pill's surroundings. The pill is declared after the live values, the window
// state and the input, so it is destroyed before the objects its input points at.
class RecordingPillView : public ::testing::Test {
  protected:
    void SetUp() override {
        recording.meetingExternalId = "meeting-1";
        recording.title = "Weekly sync";
        recording.platform = ConferencingPlatform::zoom;
        // 724 seconds reads as 12:04 on the clock. Both channels start with a signal, so the pill
        // begins in its healthy look with no warning.
        live.update(724, pillLevels(-10, -10), false);
        input.kind = HaloRootKind::recordingHost;
        input.surface = recording;
        input.live = &live;
        input.windowState = &windowState;
        // The answers count calls instead of acting, which lets a test tell a click that was
        // passed on from one that was swallowed.
        input.answers.onStop = [this] { ++stops; };
        input.answers.onPause = [this] { ++pauses; };
        input.answers.onHoverChange = [this](bool inside) { hovers.push_back(inside); };
        // Starts the pill at rest, without the hover buttons, before any test presents it.
        windowState.setHoverContentVisible(false);
    }

    void present() { pill.present(input); }

    void showOffscreen() {
        // Showing a widget only queues its first layout and paint. Running the loop gets them
        // done, so a log made afterwards doesn't count them.
        pill.show();
        QCoreApplication::processEvents();
    }

    HaloRecording recording;
    HaloLiveValues live;
    HaloWindowState windowState;
    HaloCardInput input;
    HaloPillView pill;
    int stops = 0;
    int pauses = 0;
    std::vector<bool> hovers;
};

TEST_F(RecordingPillView, TwentyReadingsASecondForTenSecondsRepaintTheBarsAlone) {
    present();
    showOffscreen();
    QCoreApplication::processEvents();
    PaintLog log(pill);
    for (int reading = 0; reading < 200; ++reading) {
        // The two channels swap between -40 and -10 dB, which are steps 2 and 4, so the first two
        // bars change with every reading while the third, the louder one, stays at 4. The elapsed
        // time is held at 724 so that the clock has no reason to repaint.
        live.update(724, reading % 2 == 0 ? pillLevels(-40, -10) : pillLevels(-10, -40), false);
        QCoreApplication::processEvents();
    }
    const QWidget* bars = &pill.bars();
    // Half of the 200 readings is enough, since Qt may merge updates into one paint. The
    // const_cast is there because the map's keys are non-const pointers.
    EXPECT_GE(log.regions[const_cast<QWidget*>(bars)].size(), 100U);
    const auto& ring = pill.statusDot().ring();
    for (const auto& [widget, regions] : log.regions) {
        if (widget == bars) {
            continue;
        }
        // Painting under the bars (and under the pulse, which runs by itself) is the only paint allowed.
        const auto within = [widget = widget](const QWidget& other) {
            // Goes through global coordinates because the bars, the ring and the logged widget may
            // have different parents. The result is the other widget's rectangle as this widget
            // sees it.
            return QRect(widget->mapFromGlobal(other.mapToGlobal(QPoint(0, 0))), other.size());
        };
        QRegion allowed(within(*bars));
        allowed += within(ring);
        for (const auto& region : regions) {
            EXPECT_TRUE(allowed.contains(region.boundingRect()) || (allowed & region) == region)
                << widget->metaObject()->className() << " repainted outside the bars";
        }
    }
    // No entry at all means not a single paint event reached the button during the 200 readings.
    // The same holds for the clock below.
    EXPECT_EQ(log.regions.count(&pill.stopButton()), 0U);
    EXPECT_EQ(log.regions.count(const_cast<HaloElidedLabel*>(&pill.clock())), 0U);
    EXPECT_EQ(pill.clock().text(), QStringLiteral("12:04"));
}

TEST_F(RecordingPillView, ALevelChangeLaysNothingOutAgain) {
    struct Case {
        const char* name;
        std::optional<VUMeterReadings> from;
        std::optional<VUMeterReadings> to;
    };
    const auto noSignal = VUMeterReadings{ChannelReading::level(0), ChannelReading::level(0)};
    const auto silentThem = VUMeterReadings{ChannelReading::level(0.5F), ChannelReading::silent()};
    const std::vector<Case> cases = {
        {"levels move within a signal", pillLevels(-10, -10), pillLevels(-40, -20)},
        {"a signal comes", noSignal, pillLevels(-10, -10)},
        {"a signal goes", pillLevels(-10, -10),
         VUMeterReadings{ChannelReading::level(0), ChannelReading::level(0)}},
        {"a channel falls silent", pillLevels(-10, -10), silentThem},
        {"the first reading", std::nullopt, pillLevels(-10, -10)},
    };
    present();
    showOffscreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state is set and its events are run before the log exists, so the count
        // covers the change to the second state and nothing earlier.
        live.update(724, c.from, false);
        QCoreApplication::processEvents();
        LayoutLog log(pill);
        live.update(724, c.to, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(log.requests, 0);
        // Shows that the reading did arrive. Without this, a pill that ignored updates would also
        // pass with no layout requests.
        EXPECT_EQ(pill.bars().readings(), c.to);
    }
    // What changes the row does lay it out: a channel that cannot be measured shows the status line.
    LayoutLog log(pill);
    // An unavailable channel is a warning, and a warning shows the status line even without hover,
    // so the row gains a part. This also proves that the log can see a request when there is one.
    live.update(724, VUMeterReadings{ChannelReading::unavailable(), ChannelReading::level(1)}, false);
    QCoreApplication::processEvents();
    EXPECT_GT(log.requests, 0);
}

TEST_F(RecordingPillView, HiddenItsBarsTakeNoReadingAndShowTheLatestWhenShownAgain) {
    present();
    showOffscreen();
    pill.hide();
    QCoreApplication::processEvents();
    // Made after the pill is hidden and the loop has run, so paints from the time it was visible
    // are left out.
    PaintLog log(pill);
    // The last of the 40 readings has the odd index 39 and is therefore -10 and -40 dB, the pair
    // expected once the pill is shown again.
    for (int reading = 0; reading < 40; ++reading) {
        live.update(724, reading % 2 == 0 ? pillLevels(-40, -10) : pillLevels(-10, -40), false);
        QCoreApplication::processEvents();
    }
    // These are still the levels from SetUp, the last ones to arrive while the pill was visible.
    EXPECT_EQ(pill.bars().readings(), pillLevels(-10, -10)) << "the readings it had when hidden";
    EXPECT_TRUE(log.regions.empty());
    showOffscreen();
    EXPECT_EQ(pill.bars().readings(), pillLevels(-10, -40));
    EXPECT_EQ(pill.bars().accessibleName(), QStringLiteral("Levels, your mic live, call live"));
}

TEST_F(RecordingPillView, ThePulseAndFadesRunOnlyWhileShownLiveAndStopWhenHidden) {
    present();
    showOffscreen();
    EXPECT_TRUE(pill.statusDot().ring().isAnimating());
    // A limit of twenty frames a second means at least 1000 / 20 = 50 ms between frames.
    EXPECT_GE(pill.statusDot().ring().frameIntervalMs(), 1000 / 20) << "twenty frames a second at most";
    windowState.setHovered(true);
    // The 0.2 starts a fade, and the check follows at once, before the event loop has had a chance
    // to finish it.
    windowState.setHoverContentVisible(true, 0.2);
    EXPECT_TRUE(pill.isFading());
    // Hiding has to end the fade at its target. The opacity was on its way to 1, so it must be 1
    // and not some value in between when the pill comes back.
    pill.hide();
    EXPECT_FALSE(pill.statusDot().ring().isAnimating());
    EXPECT_FALSE(pill.isFading());
    EXPECT_EQ(pill.hoverOpacity(), 1) << "the fade ends where it was going";
    EXPECT_FALSE(pill.statusDot().ring().isVisible());

    HaloPillView still;
    // The flag is set on this view before it is presented and shown, so the pulse never gets a
    // chance to start.
    AppearanceService::setSnapshotRendering(&still, true);
    still.present(input);
    still.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(still.statusDot().ring().isAnimating()) << "never in a picture";
}

TEST_F(RecordingPillView, AnUnavailableReadingTintsThePlatterAndStopsThePulse) {
    present();
    showOffscreen();
    // No event loop run follows: the tint, the text and the dot must have changed by the time
    // update() returns.
    live.update(724, VUMeterReadings{ChannelReading::unavailable(), ChannelReading::level(1)}, false);
    EXPECT_EQ(pill.platter().tint(), LibraryPalette::statusWarn());
    EXPECT_EQ(pill.statusLine().colour(), LibraryPalette::statusWarnInk());
    EXPECT_EQ(pill.groupOpacity(), 1);
    EXPECT_TRUE(pill.statusLine().isVisible());
    // The warning comes from the reading alone, with no silent channel or degrading reason to
    // name, so the line keeps the platform's name and the tint and ink carry the warning.
    EXPECT_EQ(pill.statusLine().text(), QStringLiteral("Zoom"));
    EXPECT_EQ(pill.statusDot().look(), HaloPill::DotLook::warning);
    EXPECT_FALSE(pill.statusDot().ring().isAnimating());
    EXPECT_FALSE(pill.pauseButton().isVisible()) << "not hovered";
    EXPECT_EQ(pill.accessibleName().toStdString(),
              "Recording your Zoom call, 12:04 elapsed, Levels, your mic not being measured, call live");
}

TEST_F(RecordingPillView, HoveringWidensThePillAndADisabledPauseExplainsItself) {
    present();
    showOffscreen();
    // Measured before the hover, as the base for the comparison. Only growth is required, not an
    // exact width, which would depend on the font.
    const int resting = pill.sizeHint().width();
    EXPECT_FALSE(pill.statusLine().isVisible());
    windowState.setHovered(true);
    windowState.setHoverContentVisible(true);
    EXPECT_GT(pill.sizeHint().width(), resting);
    EXPECT_TRUE(pill.pauseButton().isVisible());
    EXPECT_FALSE(pill.pauseButton().isEnabled());
    EXPECT_EQ(pill.pauseButton().toolTip(), QStringLiteral("Pause arrives with a later update"));
    EXPECT_EQ(pill.pauseButton().accessibleDescription(),
              QStringLiteral("Pause arrives with a later update"));
    // The disabled button must swallow the click, so the counter stays at 0 here and reaches 1
    // only after pause is enabled.
    pill.pauseButton().click();
    EXPECT_EQ(pauses, 0);

    // Presents the changed input to the same pill, which must also drop the explanation the button
    // carried while it was disabled.
    input.pauseEnabled = true;
    present();
    EXPECT_TRUE(pill.pauseButton().isEnabled());
    EXPECT_EQ(pill.pauseButton().accessibleDescription(), QString());
    pill.pauseButton().click();
    pill.stopButton().click();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);
}

TEST_F(RecordingPillView, ALongTitleIsCutAtThreeHundredTwentyAndTheRowKeepsItsParts) {
    // With no platform the status line falls back to the title, and with no meeting id the
    // recording counts as unplanned. Both are cleared so that the long title is the text shown and
    // the mark takes the dot's place.
    recording.platform.reset();
    recording.meetingExternalId.reset();
    recording.title = std::string(200, 'w');
    input.surface = recording;
    // Two unavailable channels make the pill warn, which shows the status line without a hover.
    live.update(724, VUMeterReadings{ChannelReading::unavailable(), ChannelReading::unavailable()}, false);
    present();
    showOffscreen();
    EXPECT_EQ(pill.statusLine().width(), HaloPillView::kStatusLineMaxWidth);
    // 0x2026 is the ellipsis character. It shows that the text was shortened to fit and not just
    // clipped at the edge.
    EXPECT_TRUE(pill.statusLine().displayedText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(pill.orvikMarker().isVisible()) << "an unplanned recording leads with the mark";
    EXPECT_FALSE(pill.statusDot().isVisible());
    EXPECT_GE(pill.clock().width(), HaloPillView::kClockMinWidth);
    EXPECT_TRUE(pill.stopButton().isVisible());
}

TEST_F(RecordingPillView, ThePointerCrossingThePillIsReported) {
    present();
    showOffscreen();
    // Showing the pill may already have reported a hover, depending on where the real pointer is,
    // so the record is emptied before the two events are sent.
    hovers.clear();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&pill, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&pill, &leave);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
}

TEST(ObservedLevelBars, FollowTheirValuesAndRepaintOnlyWhenAStepChanges) {
    HaloLevelValues levels;
    HaloObservedLevelBars bars;
    bars.observe(&levels);
    bars.show();
    EXPECT_EQ(bars.accessibleName(), QStringLiteral("Levels, no reading yet"));
    levels.update(pillLevels(-50, -50));
    EXPECT_EQ(bars.readings(), levels.readings());
    // At -50 dB each channel lights one step, and the third bar takes the louder of two equal
    // steps, so it is 1 as well.
    EXPECT_EQ(HaloLevelBars::steps(bars.readings()), (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(bars.accessibleName(), QStringLiteral("Levels, your mic live, call live"));
    {
        // These values have had no update, so observing them takes the bars back to no reading at
        // once. They are destroyed at the end of the block while the bars still observe them, so
        // the lines after it also run with the observed object gone.
        HaloLevelValues replaced;
        bars.observe(&replaced);
        EXPECT_EQ(bars.readings(), std::nullopt);
    }
    levels.update(pillLevels(0, 0));
    EXPECT_EQ(bars.readings(), std::nullopt) << "the old values are no longer followed";
}

// The true is the flag that adds the closing sentence about the meeting staying in Orvik to the
// discard text. The empty fields leave out the optional details.
HaloStop stopOf(HaloStopStage stage, std::string title = "Weekly sync") {
    return HaloStop{std::move(title), 3725, stage, true, {}, {}, {}};
}

TEST(StopCardView, TheAskStageShowsTheTimeAndTheConfirmationTheRisk) {
    HaloStopView card;
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onKeepRecording = [&] { fired.push_back("keep"); };
    answers.onDiscardConfirmed = [&] { fired.push_back("discard"); };
    card.setValue(stopOf(HaloStopStage::ask), answers);
    card.show();
    EXPECT_EQ(card.elapsedLine().text(), QStringLiteral("1:02:05"));
    EXPECT_TRUE(card.titleLine().isVisible());
    EXPECT_TRUE(card.statusDot().isVisible());
    EXPECT_FALSE(card.platter().tint().has_value());
    // Buttons are found by their title, and the lookup gives null when the current stage doesn't
    // offer that answer. The test looks each one up again after a change of stage instead of
    // keeping a pointer.
    ASSERT_NE(card.answerButton("Keep recording"), nullptr);
    card.answerButton("Keep recording")->click();
    EXPECT_EQ(fired, std::vector<std::string>{"keep"});
    EXPECT_EQ(card.sizeHint().width(), 392);

    // Moves the same card on to the confirmation, so the checks also cover what the ask stage must
    // clear away: its title, its dot and its answers.
    card.setValue(stopOf(HaloStopStage::confirm), answers);
    EXPECT_FALSE(card.titleLine().isVisible());
    EXPECT_FALSE(card.statusDot().isVisible());
    EXPECT_TRUE(card.riskDot().isVisible());
    EXPECT_EQ(card.platter().tint(), LibraryPalette::statusRisk());
    EXPECT_EQ(card.headline().text(), QStringLiteral("Discard this recording?"));
    card.answerButton("Discard")->click();
    EXPECT_EQ(fired, (std::vector<std::string>{"keep", "discard"}));
    EXPECT_EQ(card.answerButton("Keep recording"), nullptr);
    EXPECT_EQ(card.answerButton("Discard\u2026"), nullptr) << "the trailing answer belongs to the question";
    // Going back to the question must restore the answer that the confirmation removed.
    card.setValue(stopOf(HaloStopStage::ask), answers);
    ASSERT_NE(card.answerButton("Discard\u2026"), nullptr);
    EXPECT_EQ(card.answerButton("Discard\u2026")->kind(), HaloButton::Kind::ghost);
}

TEST(StopCardView, AVeryLongTitleIsCutInTheHeaderButGrowsTheConfirmation) {
    const std::string longTitle(300, 'x');
    HaloStopView shortCard;
    shortCard.setValue(stopOf(HaloStopStage::confirm, "Sync"), {});
    HaloStopView longCard;
    longCard.setValue(stopOf(HaloStopStage::ask, longTitle), {});
    longCard.show();
    QCoreApplication::processEvents();
    EXPECT_LE(longCard.titleLine().width(), HaloStopView::kTitleMaxWidth);
    EXPECT_TRUE(longCard.titleLine().displayedText().endsWith(QChar(0x2026)));
    // Read before the stage changes, since the same card is measured again below.
    const int askHeight = longCard.sizeHint().height();
    longCard.setValue(stopOf(HaloStopStage::confirm, longTitle), {});
    EXPECT_GT(longCard.sizeHint().height(), shortCard.sizeHint().height());
    EXPECT_GT(longCard.sizeHint().height(), askHeight);
    // The confirmation wraps the full 300 characters rather than cutting them, so the user sees
    // exactly which recording would be deleted. That is where the extra height comes from.
    EXPECT_EQ(longCard.bodyText().plainText(), HaloStop::discardBody(longTitle, 3725, true));
}

TEST(StopCardView, BuiltFromTheControllersInputItSpeaksItsStage) {
    HaloRecording recording;
    recording.title = "T";
    // A silent channel is enough for a warning, and the card's dot must take that look from the
    // recording.
    recording.silentChannel = SilentChannelAlert::Channel::me;
    HaloCardInput input;
    input.kind = HaloRootKind::stop;
    input.surface = recording;
    input.stopStage = HaloStopStage::ask;
    // The input carries the elapsed time of the stop card separately from the recording, and no
    // live values are set here, so the 90 must come from this field.
    input.stopElapsedSeconds = 90;
    HaloStopView card;
    card.present(input);
    EXPECT_EQ(card.value().elapsedSeconds, 90);
    EXPECT_EQ(card.statusDot().look(), HaloPill::DotLook::warning);
    EXPECT_EQ(
        card.accessibleName(),
        QStringLiteral("Stop recording? Orvik writes the notes up after the meeting. The recording stays on "
                       "this computer."));
}

TEST(SentReceiptView, TheSavedFlagChangesTheTitleOnly) {
    HaloSentView receipt;
    HaloCardInput input;
    input.savedReceipt = true;
    receipt.present(input);
    EXPECT_EQ(receipt.titleLine().text(), QStringLiteral("Saved \u00B7 Sent to Orvik"));
    // Kept from the first presentation, so the comparison shows that presenting again without the
    // flag leaves the second line as it was.
    const QString second = receipt.secondLine().text();
    input.savedReceipt = false;
    receipt.present(input);
    EXPECT_EQ(receipt.titleLine().text(), QStringLiteral("Sent to Orvik"));
    EXPECT_EQ(receipt.secondLine().text(), second);
    EXPECT_EQ(receipt.sizeHint().height(), HaloSentView::kHeight);
}

}  // namespace
}  // namespace ruzovired
