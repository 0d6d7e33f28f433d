/*
 * Drives the controller through the fixture and reads back what it did. A test publishes a surface
 * to the recording model, calls the answer callbacks of the card then shown, and moves time by
 * firing manual timers or advancing the manual clock. Results are read from the panel's geometry,
 * the kind of the shown card, the stored preferences and the model's ordered log of calls. Many
 * tests clear that log after publishing so that it holds just the calls of the step under test.
 * The banner area must be set before start(), which copies it into the environment.
 */
#include <gtest/gtest.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include "HaloControllerFixture.h"
#include "common/LogCapture.h"
#include "diagnostics/PerfSignposts.h"
#include "halo/cards/HaloViewValues.h"
#include "halo/doubles/StandInCard.h"
#include "halo/window/HaloPanel.h"
#include "settings/RuzoviredSettings.h"

namespace ruzovired {
namespace {

using testing::HaloControllerFixture;
using testing::LogCapture;

// Both texts must parse, as the results are dereferenced during static initialisation. The two ids
// differ, so one can stand for a recording other than the one on the stuck card.
const Uuid ctlCallId = *Uuid::parse("6F1C0D5E-2B8A-4C3D-9E7F-A1B2C3D4E5F6");
const Uuid ctlRowId = *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

// Calls with the same arguments build equal surfaces, which the test of a repeated publish relies
// on; passing another title gives a changed surface for the same meeting.
HaloSurface ctlRecording(std::optional<std::string> meetingId = "meeting-1", std::string title = "Standup") {
    HaloRecording recording;
    recording.meetingExternalId = std::move(meetingId);
    recording.title = std::move(title);
    return recording;
}

HaloNudge ctlNudge(std::string id = "meeting-1") {
    HaloNudge nudge;
    nudge.meetingExternalId = std::move(id);
    nudge.title = "Standup";
    nudge.secondsUntilStart = 90;
    return nudge;
}

HaloStuckRecording ctlStuck() {
    return HaloStuckRecording{LibraryRow{ctlRowId}, 1};
}

HaloAutoStopNote ctlAutoStopNote(std::optional<std::string> callAppName = std::nullopt) {
    return HaloAutoStopNote{
        RecordingAutoStop{AutoStopReason::callEnded, ctlRowId, std::nullopt, std::move(callAppName)}};
}

// The model's card object stands here as a text: only its address matters to the Halo.
std::shared_ptr<ClassifyCard> ctlCard(const std::shared_ptr<std::string>& holder) {
    // The aliasing constructor shares ownership of the string while pointing at it under the
    // card's type. The pointer must never be dereferenced as a card. Calls with the same holder
    // give the same address, so a card set as pending matches the one published later.
    return std::shared_ptr<ClassifyCard>(holder, reinterpret_cast<ClassifyCard*>(holder.get()));
}

const StandInCard* ctlShown(const HaloController& controller) {
    return dynamic_cast<const StandInCard*>(controller.shownCard());
}

HaloRootKind ctlShownKind(const HaloController& controller) {
    const auto* card = ctlShown(controller);
    return card ? card->input().kind : HaloRootKind::sent;
}

const HaloAnswers& ctlAnswers(const HaloController& controller) {
    return ctlShown(controller)->input().answers;
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(HaloControllerPlacement, ARecordingShowsAtTopCentreAndANudgeInTheCorner) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    ASSERT_TRUE(controller->panel()->isVisible());
    // Centred: (1440 - 300) / 2 = 570. The top is 8 px below the usable area, 25 + 8 = 33.
    EXPECT_EQ(controller->panel()->geometry(), QRect(570, 33, 300, 60));
    fixture.model.publish(HaloSurface(ctlNudge()));
    // The corner frame ends at 1148 + 300 = 1448, 8 px past the screen's right edge, and starts
    // right at the usable area's top, 25.
    EXPECT_EQ(controller->panel()->geometry(), QRect(1148, 25, 300, 60));
}

TEST(HaloControllerPlacement, ANewPresetMovesAShownPillAtOnceAndAHiddenPanelOnlyAtTheNextCard) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    RuzoviredSettings settings;
    settings.haloPosition = HaloPosition::topLeft;
    fixture.model.haloSettingsDidChange(settings);
    // The top left preset keeps 8 px from the left edge and from the usable area's top.
    EXPECT_EQ(controller->panel()->geometry(), QRect(8, 33, 300, 60));

    settings.haloPosition = HaloPosition::topRight;
    // The surface is cleared before the new preset is sent, so the panel is hidden when the
    // settings arrive and its last frame must stay as it was.
    fixture.model.publish(std::nullopt);
    const auto hiddenFrame = controller->lastFrame();
    fixture.model.haloSettingsDidChange(settings);
    EXPECT_EQ(controller->lastFrame(), hiddenFrame);
    fixture.model.publish(ctlRecording());
    // The preset that arrived while hidden takes effect now: 1440 - 300 - 8 = 1132.
    EXPECT_EQ(controller->panel()->geometry(), QRect(1132, 33, 300, 60));
}

TEST(HaloControllerPlacement,
     ADragUnderThreePointsChangesNothingAndALongOneStoresAnAnchorTheNextControllerUses) {
    HaloControllerFixture fixture;
    fixture.reduceMotion = true;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    const auto& answers = ctlAnswers(*controller);

    // The first point marks where the drag starts, and the second is 2 px away, under the
    // threshold of three. Ending there must neither move the pill nor store a position.
    answers.onDragChanged(QPointF(600, 50));
    answers.onDragChanged(QPointF(602, 50));
    answers.onDragEnded(QPointF(602, 50));
    EXPECT_EQ(controller->panel()->geometry(), QRect(570, 33, 300, 60));
    EXPECT_FALSE(fixture.defaults->object("ai.brenvale.ruzovired.halo.position"));

    // The previous drag has ended, so this point starts a new one. The move of 50 px carries the
    // window from 570 to 620.
    answers.onDragChanged(QPointF(600, 50));
    answers.onDragChanged(QPointF(650, 50));
    EXPECT_EQ(controller->panel()->pos(), QPoint(620, 33)) << "the window follows the pointer";
    answers.onDragEnded(QPointF(650, 50));
    // Loading afresh from the preferences checks what was really saved, not what the controller
    // remembers. The anchor is filed under the display's key, so it belongs to that screen.
    const auto stored = RuzoviredSettings::load(*fixture.defaults);
    EXPECT_EQ(stored.haloPosition, HaloPosition::custom);
    ASSERT_EQ(stored.haloAnchors.size(), 1U);
    EXPECT_EQ(stored.haloAnchors.begin()->first, fixture.displayKey);
    EXPECT_EQ(controller->panel()->geometry(), QRect(620, 33, 300, 60));

    // The first controller is destroyed before the second starts, so the position can reach the
    // second one only through the stored preferences. Clearing the surface makes the next
    // recording a new show instead of a repeat.
    controller.reset();
    fixture.model.publish(std::nullopt);
    auto next = fixture.start();
    fixture.model.publish(ctlRecording());
    EXPECT_EQ(next->panel()->geometry(), QRect(620, 33, 300, 60));
}

TEST(HaloControllerPlacement, UnderTopCentreBannersThePillStartsBelowThemAndADraggedOneStaysWhereDropped) {
    HaloControllerFixture fixture;
    fixture.reduceMotion = true;
    // Set before start(), because the environment takes a copy of the area; a later change would
    // not reach the controller.
    fixture.bannerArea = HaloBannerArea{500, 80};
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    // The usual top of 33 moves down by the banners' height: 33 + 80 = 113.
    EXPECT_EQ(controller->panel()->geometry(), QRect(570, 113, 300, 60));
    fixture.model.publish(HaloSurface(ctlNudge()));
    EXPECT_EQ(controller->panel()->geometry(), QRect(1148, 25, 300, 60)) << "the corner is clear of them";

    fixture.model.publish(ctlRecording());
    const auto& answers = ctlAnswers(*controller);
    // The pointer moves up by 70 px, so the pill goes from 113 to 43. That is above the 113 at
    // which a preset pill starts, and the drop must leave it there: banners shift the preset
    // place, not a place the user chose.
    answers.onDragChanged(QPointF(600, 130));
    answers.onDragChanged(QPointF(600, 60));
    answers.onDragEnded(QPointF(600, 60));
    EXPECT_EQ(controller->panel()->geometry(), QRect(570, 43, 300, 60));
}

TEST(HaloControllerPlacement, AfterEachChangeOfTheScreenThePillReturnsToItsPlaceOnIt) {
    struct Change {
        const char* name;
        QRectF geometry;
        QRectF available;
        QRect expected;
    };
    // A 1920 × 1080 screen at a scale of 1.5 is 1280 × 720 in Qt's coordinates.
    const std::vector<Change> changes = {
        {"the screen lost: a 1280 x 800 frame buffer",
         {0, 0, 1280, 800},
         {0, 25, 1280, 775},
         {490, 33, 300, 60}},
        {"the screen back at 1920 x 1080", {0, 0, 1920, 1080}, {0, 25, 1920, 1055}, {810, 33, 300, 60}},
        {"a scale of 1.5", {0, 0, 1280, 720}, {0, 25, 1280, 695}, {490, 33, 300, 60}},
        {"its panel moved to the top", {0, 0, 1280, 720}, {0, 40, 1280, 680}, {490, 48, 300, 60}},
        {"its panel moved back to the bottom", {0, 0, 1280, 720}, {0, 0, 1280, 680}, {490, 8, 300, 60}},
    };
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    // One controller goes through all the rows, so each change starts from the place the previous
    // row left. Reordering them changes which transitions are tested.
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        fixture.changeScreen(change.geometry, change.available);
        // The same change is announced twice, and the repeat must leave the pill in the same
        // place.
        fixture.changeScreen(change.geometry, change.available);
        // Moves the clock by nothing but runs the jobs already due, so a placement queued without
        // delay is done before the checks.
        fixture.advance(0);
        EXPECT_EQ(controller->panel()->geometry(), change.expected);
        // The pill has to jump to its new place, not glide there from coordinates of the old
        // screen.
        EXPECT_FALSE(controller->lastFrameAnimated());
    }
}

TEST(HaloControllerPlacement, AChangeOfScreensLeavesAHiddenPanelAndADraggedOneUntilTheyShowOrDrop) {
    HaloControllerFixture fixture;
    fixture.reduceMotion = true;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    fixture.model.publish(std::nullopt);
    // Taken while the panel is hidden. The screen change that follows must not touch this frame;
    // the new geometry counts from the next card on, where (1280 - 300) / 2 = 490.
    const auto hiddenFrame = controller->lastFrame();
    fixture.changeScreen({0, 0, 1280, 800}, {0, 25, 1280, 775});
    fixture.advance(0);
    EXPECT_EQ(controller->lastFrame(), hiddenFrame);
    fixture.model.publish(ctlRecording());
    EXPECT_EQ(controller->panel()->geometry(), QRect(490, 33, 300, 60))
        << "the next card shows on the new screen";

    const auto& answers = ctlAnswers(*controller);
    answers.onDragChanged(QPointF(600, 50));
    answers.onDragChanged(QPointF(650, 50));
    // The screen changes between the drag's moves and its drop. The drag has taken the pill from
    // 490 to 540, while the preset place on the new screen would be 570, so staying at 540 shows
    // that the drag wins.
    fixture.changeScreen({0, 0, 1440, 900}, {0, 25, 1440, 875});
    fixture.advance(0);
    EXPECT_EQ(controller->panel()->pos(), QPoint(540, 33)) << "under the pointer until the drop";
    answers.onDragEnded(QPointF(650, 50));
    // The drop keeps the place under the pointer and does not fall back to the preset, although
    // the drag began on a screen of another size.
    EXPECT_EQ(controller->panel()->geometry(), QRect(540, 33, 300, 60));
}

TEST(HaloControllerPlacement, AnAnchorWithoutBothFractionsStartsAtThePreset) {
    HaloControllerFixture fixture;
    // The pieces join to a JSON object of the form {"<display key>":{"fx":1}}: an anchor for this
    // very screen that has one fraction and lacks the other.
    const std::string text = R"({")" + fixture.displayKey + R"(":{"fx":1}})";
    fixture.defaults->setData("ai.brenvale.ruzovired.halo.anchors",
                              UserDefaultsData(text.begin(), text.end()));
    // The stored position asks for the custom anchor, so the top centre frame below shows that an
    // incomplete anchor is passed over as a whole, without using its one fraction.
    fixture.defaults->setString("ai.brenvale.ruzovired.halo.position", "custom");
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    EXPECT_EQ(controller->panel()->geometry(), QRect(570, 33, 300, 60));
}

TEST(HaloControllerPlacement, ADisplayKeyIsAnUpperCaseUuidOfTheScreenAndNoneWithoutAName) {
    const auto key = HaloPanel::displayID("Maker", "Model 27", "SN123", "HDMI-1");
    ASSERT_TRUE(key);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(*key))
                    .hasMatch());
    // With a serial the connector does not count, so a display moved to another socket keeps its
    // key and with it its stored anchor.
    EXPECT_EQ(key, HaloPanel::displayID("Maker", "Model 27", "SN123", "DP-2"))
        << "the serial names the display";
    // Without a serial the connector has to tell two displays of the same model apart.
    EXPECT_NE(HaloPanel::displayID("Maker", "Model 27", "", "HDMI-1"),
              HaloPanel::displayID("Maker", "Model 27", "", "DP-2"));
    EXPECT_FALSE(HaloPanel::displayID("Maker", "Model 27", "SN123", ""));
}

// ---- Render and the receipt ------------------------------------------------------------------------

TEST(HaloControllerRender, AnEqualSurfaceTwiceRendersOnceAndTheStopCardSurvivesAChangedRecording) {
    LogCapture log;
    // The shows are counted from debug messages, so the category must be on while the surfaces are
    // published. The rules hold for the whole process, hence the reset right after the second
    // publish.
    QLoggingCategory::setFilterRules("ai.brenvale.ruzovired.perf.debug=true");
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    fixture.model.publish(ctlRecording());
    QLoggingCategory::setFilterRules("");
    int shows = 0;
    for (const auto& line : log.messagesIn("perf")) {
        // A search limited to position 0 matches only lines that begin with this text, so the
        // lines that end a show are not counted.
        shows += line.rfind("begin \"halo show\"", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(shows, 1);

    fixture.model.showHaloStopCard();
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::stop);
    // The meeting stays the same and only its title changes. The stop card must stay at its
    // question and not be replaced by the pill.
    fixture.model.publish(ctlRecording("meeting-1", "Standup, renamed"));
    EXPECT_EQ(controller->stopStage(), HaloStopStage::ask);
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::stop);
}

TEST(HaloControllerRender, AShowOfTheKindOnScreenUpdatesItsRootInPlace) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    const auto* first = controller->shownCard();
    fixture.model.publish(ctlRecording("meeting-1", "Renamed"));
    // The same address means that the card was updated in place, so state it holds, such as a
    // hover, is not thrown away by a new title.
    EXPECT_EQ(controller->shownCard(), first);
    EXPECT_EQ(controller->rootsCreated(), 1);
    fixture.model.publish(HaloSurface(ctlNudge()));
    fixture.model.publish(ctlRecording());
    // The two recordings shared the first root, the nudge made the second, and the return to a
    // recording makes a third, as the earlier root is not kept for reuse.
    EXPECT_EQ(controller->rootsCreated(), 3) << "another kind gives the next root fresh state";
}

TEST(HaloControllerRender, TheReceiptKeepsAClassifyCardWaitingForFourSeconds) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    auto holder = std::make_shared<std::string>("card");
    fixture.model.publish(ctlRecording());
    fixture.model.showHaloStopCard();
    ctlAnswers(*controller).onWriteUp();
    EXPECT_EQ(fixture.model.count("stopRecording requested"), 1);
    // Published while the receipt is up, so the card has to wait. The receipt's timer is fired by
    // hand, and only then does the waiting card appear.
    fixture.model.publish(HaloSurface(HaloClassify{ctlCard(holder)}));
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::sent);
    EXPECT_EQ(fixture.sentTimer->pendingDelay(), 4.0);
    fixture.sentTimer->fire();
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::classify);
}

TEST(HaloControllerRender, TheReceiptEndsAtOnceForANudgeOrEscape) {
    struct Case {
        const char* name;
        bool escape;
    };
    for (const Case& c : {Case{"a nudge", false}, Case{"Escape", true}}) {
        SCOPED_TRACE(c.name);
        HaloControllerFixture fixture;
        auto controller = fixture.start();
        fixture.model.publish(ctlRecording());
        fixture.model.showHaloStopCard();
        // The hook clears the surface from within the stop request, before onWriteUp returns. The
        // receipt must still come up, although there is no surface left beneath it.
        fixture.model.duringStopRecording = [&] { fixture.model.publish(std::nullopt); };
        ctlAnswers(*controller).onWriteUp();
        ASSERT_EQ(ctlShownKind(*controller), HaloRootKind::sent) << "the surface cleared inside the stop";
        if (c.escape) {
            controller->handleCancel();
            EXPECT_FALSE(controller->panel()->isVisible());
        } else {
            fixture.model.publish(HaloSurface(ctlNudge()));
            EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::meetingCard);
        }
        EXPECT_FALSE(controller->isSentShown());
        // The timer must be cancelled along with the receipt. Left pending, it would fire later
        // against whatever card is shown by then.
        EXPECT_FALSE(fixture.sentTimer->hasPending());
    }
}

TEST(HaloControllerRender, PrewarmLogsOnceAndNeverAfterACard) {
    LogCapture log;
    QLoggingCategory::setFilterRules("ai.brenvale.ruzovired.perf.debug=true");
    HaloControllerFixture fixture;
    auto warmed = fixture.start();
    // Runs the jobs due at start. The direct call below then asks for the panel a second time, and
    // the two together may log just one prewarm.
    fixture.advance(0);
    warmed->prewarmPanel();
    ASSERT_NE(warmed->panel(), nullptr);
    // internalWinId() reports the native window without creating one, whereas winId() would create
    // it and make this check pass by itself.
    EXPECT_NE(warmed->panel()->internalWinId(), 0U) << "the native window exists";
    EXPECT_FALSE(warmed->panel()->isVisible());
    auto shown = fixture.start();
    // The card is published before the due jobs run, so the panel already exists when they do, and
    // this second controller must add no prewarm line.
    fixture.model.publish(ctlRecording());
    fixture.advance(0);
    QLoggingCategory::setFilterRules("");
    int prewarms = 0;
    for (const auto& line : log.messagesIn("perf")) {
        prewarms += line.rfind("event \"halo panel prewarmed\"", 0) == 0 ? 1 : 0;
    }
    // Counts over both controllers: one line from the warmed one and none from the one that showed
    // a card first.
    EXPECT_EQ(prewarms, 1);
}

TEST(HaloControllerRender, AKeptAutoStopShowsTheReceiptAndADiscardedOneEndsTheNote) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    const RecordingAutoStop stop = ctlAutoStopNote().stop;
    // A stop finalised with false shows no receipt, and one finalised with true does.
    fixture.model.onAutoStopSettled(stop, AutoStopOutcome::finalized(false));
    EXPECT_FALSE(controller->isSentShown());
    fixture.model.onAutoStopSettled(stop, AutoStopOutcome::finalized(true));
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::sent);
    fixture.model.onAutoStopSettled(stop, AutoStopOutcome::undone());
    // Three outcomes were settled but the log holds two calls, in this order; the undone stop must
    // not end the note again.
    EXPECT_EQ(fixture.model.calls,
              (std::vector<std::string>{"endHaloAutoStopNote", "endHaloAutoStopNote kept"}));
}

// ---- Escape ----------------------------------------------------------------------------------------

TEST(HaloControllerCancel, EscapeStepsTheStopCardBackToThePillThenLeavesTheRecording) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    fixture.model.showHaloStopCard();
    ctlAnswers(*controller).onDiscardRequested();
    ASSERT_EQ(controller->stopStage(), HaloStopStage::confirm);
    // Each cancel goes back a single step: from the confirmation to the question, then to the
    // pill. Neither step reaches the model, which is why the log at the end holds only the third
    // cancel's call.
    controller->handleCancel();
    EXPECT_EQ(controller->stopStage(), HaloStopStage::ask);
    controller->handleCancel();
    EXPECT_EQ(controller->stopStage(), std::nullopt);
    EXPECT_EQ(ctlShownKind(*controller), HaloRootKind::recordingHost);
    controller->handleCancel();
    EXPECT_EQ(controller->stopStage(), std::nullopt);
    EXPECT_EQ(fixture.model.calls, std::vector<std::string>{"dismissHaloNudge"})
        << "which ignores a recording";
}

TEST(HaloControllerCancel, EscapeOnAStuckCardQuietsItForAnHour) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(HaloSurface(ctlStuck()));
    fixture.model.calls.clear();
    controller->handleCancel();
    EXPECT_EQ(fixture.model.calls, std::vector<std::string>{"dismissHaloStuckCard"});
    const auto at = fixture.wallNow;
    // The quiet period is measured from the fixture's wall clock, which stands still. At 3599
    // seconds the card is still held back, and at exactly 3600 it may show again, so the end of
    // the hour is not part of it.
    EXPECT_FALSE(fixture.model.mayShowStuckCard(ctlRowId, at + std::chrono::seconds(3599)));
    EXPECT_TRUE(fixture.model.mayShowStuckCard(ctlRowId, at + std::chrono::seconds(3600)));
    EXPECT_TRUE(fixture.model.mayShowStuckCard(ctlCallId, at)) << "another recording's card may show";
}

TEST(HaloControllerCancel, EscapeOnEachSurfaceCallsItsModelAction) {
    auto holder = std::make_shared<std::string>("card");
    const auto card = ctlCard(holder);
    struct Case {
        const char* name;
        HaloSurface surface;
        RecordingHaloModel::CardFlags flags;
        std::vector<std::string> calls;
    };
    HaloConsent gate;
    // The two consents differ only in answersConsentGate, so the different calls expected of them
    // come from that field alone.
    gate.meetingExternalId = "meeting-1";
    gate.answersConsentGate = true;
    HaloConsent plain = gate;
    plain.answersConsentGate = false;
    const HaloAutoStopNote note = ctlAutoStopNote();
    // The first flag says that the discard confirmation is open, the second that the card is
    // untouched. An open confirmation is closed first and the card stays; an untouched card is
    // cleared; a touched one ignores Escape, so nothing the user entered is lost.
    const std::vector<Case> cases = {
        {"classify with its confirmation open",
         HaloClassify{card},
         {true, false},
         {"discardConfirmShown false"}},
        {"untouched classify",
         HaloClassify{card},
         {false, true},
         {"clearPendingClassification", "syncHaloClassify"}},
        {"touched classify", HaloClassify{card}, {false, false}, {}},
        {"gate consent", gate, {}, {"closeHaloConsentGate"}},
        {"other consent", plain, {}, {"dismissHaloNudge"}},
        {"call offer", HaloCallOffer{ctlCallId}, {}, {"dismissHaloCall"}},
        {"auto-stop note", note, {}, {}},
        {"checklist", HaloChecklist{ctlNudge()}, {}, {"closeHaloChecklist"}},
        {"sign-in", HaloSignIn{}, {}, {"closeHaloSignIn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HaloControllerFixture fixture;
        // The flags are looked up by the card's address and must be in place before the cancel
        // asks for them. The surfaces without a card leave them unused.
        fixture.model.cards[card.get()] = c.flags;
        fixture.model.pendingCard = card.get();
        auto controller = fixture.start();
        fixture.model.publish(c.surface);
        fixture.model.calls.clear();
        controller->handleCancel();
        EXPECT_EQ(fixture.model.calls, c.calls);
    }
}

TEST(HaloControllerCancel, EscapeInTheClassifyTextFieldReachesTheControllerOnce) {
    HaloControllerFixture fixture;
    auto holder = std::make_shared<std::string>("card");
    fixture.model.pendingCard = ctlCard(holder).get();
    auto controller = fixture.start();
    fixture.model.publish(HaloSurface(HaloClassify{ctlCard(holder)}));
    QLineEdit* field = ctlShown(*controller)->textField();
    ASSERT_NE(field, nullptr);
    fixture.model.calls.clear();
    // Sent directly to the field, as a focused text field receives the key first. sendEvent()
    // delivers at once and does not take ownership, so the event may live on the stack and the
    // calls can be checked on the next line.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape);
    // Comparing the whole log catches a second delivery: a key handled by the field and again by a
    // parent widget would list these calls twice.
    EXPECT_EQ(fixture.model.calls,
              (std::vector<std::string>{"clearPendingClassification", "syncHaloClassify"}));
}

// ---- Answers ---------------------------------------------------------------------------------------

TEST(HaloControllerAnswers, ANudgeWithAJoinLinkJoinsOnlyWhenTheUserIsNotInTheCall) {
    struct Case {
        const char* name;
        bool hasJoinLink;
        bool inCall;
        const char* call;
    };
    // Joining needs both a link and a user who is not yet in the call. Being in the call outweighs
    // the link, and without a link there is nothing to join, so both of those record.
    for (const Case& c : {Case{"in the call", true, true, "recordFromHaloNudge"},
                          Case{"not in the call", true, false, "joinFromHaloNudge"},
                          Case{"no link", false, false, "recordFromHaloNudge"}}) {
        SCOPED_TRACE(c.name);
        HaloControllerFixture fixture;
        auto controller = fixture.start();
        auto nudge = ctlNudge();
        nudge.hasJoinLink = c.hasJoinLink;
        nudge.inCall = c.inCall;
        fixture.model.publish(HaloSurface(nudge));
        ctlAnswers(*controller).onPrimary();
        EXPECT_EQ(fixture.model.calls, std::vector<std::string>{c.call});
    }
}

TEST(HaloControllerAnswers, OpenMeetingsWhoseOpenerRefusesSetsThePaneAndStoresNothing) {
    HaloControllerFixture fixture;
    fixture.model.settingsOpenerAnswer = false;
    auto controller = fixture.start();
    fixture.model.publish(HaloSurface(ctlStuck()));
    ctlAnswers(*controller).onOpenMeetings();
    EXPECT_EQ(fixture.model.settingsPane, SettingsPane::meetings);
    EXPECT_EQ(fixture.model.calls, std::vector<std::string>{"presentSettingsWindow"});
    // The card was not quieted, unlike after Escape: the same recording may show it again at this
    // very moment.
    EXPECT_TRUE(fixture.model.mayShowStuckCard(ctlRowId, fixture.wallNow));
}

TEST(HaloControllerAnswers, SavingAClassificationShowsTheSavedReceiptOnlyWhenItCanBeSaved) {
    for (const bool canSave : {false, true}) {
        SCOPED_TRACE(canSave);
        HaloControllerFixture fixture;
        auto holder = std::make_shared<std::string>("card");
        fixture.model.pendingCard = ctlCard(holder).get();
        fixture.model.canSave = canSave;
        auto controller = fixture.start();
        fixture.model.publish(HaloSurface(HaloClassify{ctlCard(holder)}));
        ctlAnswers(*controller).onSave();
        // The receipt follows canSave, while the save request reaches the model once in both
        // cases. When it cannot be saved, the classify card stays up.
        EXPECT_EQ(controller->isSentShown(), canSave);
        EXPECT_EQ(ctlShownKind(*controller), canSave ? HaloRootKind::sent : HaloRootKind::classify);
        EXPECT_EQ(fixture.model.count("saveClassification"), 1);
    }
}

TEST(HaloControllerAnswers, AnUpdateNoteDwellsFourSecondsWithoutLinesAndEightWithThem) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        double seconds;
    };
    for (const Case& c : {Case{"no lines", {}, 4}, Case{"lines", {"Faster uploads"}, 8}}) {
        SCOPED_TRACE(c.name);
        HaloControllerFixture fixture;
        auto controller = fixture.start();
        fixture.model.publish(HaloSurface(HaloUpdatedNote{"2.1", c.lines}));
        EXPECT_EQ(fixture.updatedTimer->pendingDelay(), c.seconds);
        // Publishing an equal note must not start the dwell again, or a note published repeatedly
        // would never go away. The count of one shows that the first timer was left running.
        fixture.model.publish(HaloSurface(HaloUpdatedNote{"2.1", c.lines}));
        EXPECT_EQ(fixture.updatedTimer->scheduleCount(), 1) << "the same note keeps its dwell";
        fixture.updatedTimer->fire();
        EXPECT_EQ(fixture.model.calls, std::vector<std::string>{"dismissHaloUpdatedNote"});
    }
}

TEST(HaloControllerAnswers, TheAutoStopNoteNamesTheCallApplicationTrimmed) {
    struct Case {
        std::optional<std::string> name;
        std::string reason;
    };
    // Blanks are trimmed from both ends before the name is judged, so a name of blanks alone reads
    // like a missing one and gets the general wording.
    for (const Case& c : {Case{"  Zoom\t", "Zoom call ended"}, Case{"   ", "Meeting ended"},
                          Case{std::nullopt, "Meeting ended"}}) {
        EXPECT_EQ(HaloViewValues::autoStopReason(c.name), c.reason);
    }
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    // The same trimming checked on the way through the controller to the card's input.
    fixture.model.publish(HaloSurface(ctlAutoStopNote("  Zoom\t")));
    EXPECT_EQ(ctlShown(*controller)->input().autoStopReason, "Zoom call ended");
}

TEST(HaloControllerAnswers, OpenInOrvikOpensOnlyAPathOnTheServersHost) {
    struct Case {
        const char* path;
        std::vector<std::string> opened;
    };
    // The second path starts with a slash but names a host of its own: two leading slashes make a
    // URL reference take everything up to the next slash as the host. Testing for a leading slash
    // is therefore not enough.
    for (const Case& c : {Case{"/m/1", {"https://app.example.com/m/1"}}, Case{"//evil.example/x", {}}}) {
        SCOPED_TRACE(c.path);
        HaloControllerFixture fixture;
        fixture.model.apiBase = Url::parse("https://app.example.com");
        auto controller = fixture.start();
        auto nudge = ctlNudge();
        nudge.openPath = c.path;
        fixture.model.publish(HaloSurface(nudge));
        ctlAnswers(*controller).onOpenInOrvik();
        EXPECT_EQ(fixture.model.opened, c.opened);
    }
}

TEST(HaloControllerAnswers, AChecklistLinkOpensOnlyAPathOnTheServersHost) {
    struct Case {
        const char* link;
        std::vector<std::string> opened;
    };
    // Only the first is a path on the server and gets its base in front. The others name another
    // host, with or without a scheme, use a scheme that has no host, or are empty, and none of
    // them may be opened.
    const std::vector<Case> checklistLinks = {
        {"/m/1/items/7", {"https://app.example.com/m/1/items/7"}},
        {"//evil.example/x", {}},
        {"https://evil.example/x", {}},
        {"javascript:alert(1)", {}},
        {"", {}},
    };
    for (const Case& c : checklistLinks) {
        SCOPED_TRACE(c.link);
        HaloControllerFixture fixture;
        fixture.model.apiBase = Url::parse("https://app.example.com");
        auto controller = fixture.start();
        fixture.model.publish(HaloSurface(HaloChecklist{ctlNudge()}));
        ASSERT_EQ(ctlShownKind(*controller), HaloRootKind::checklist);
        // Publishing may log calls of its own; after clearing, an empty log means that the link
        // itself asked the model for nothing.
        fixture.model.calls.clear();
        ctlAnswers(*controller).onOpenLink(c.link);
        EXPECT_EQ(fixture.model.opened, c.opened);
        EXPECT_TRUE(fixture.model.calls.empty()) << "a link closes nothing and marks nothing done";
    }
}

TEST(HaloControllerAnswers, ASkipWhoseMeetingIsNoLongerNextSkipsNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> next;
        std::vector<std::string> calls;
    };
    // The nudge is answered in every case, and first. The skip follows only if the nudge's meeting
    // is still the next one, so a nudge left on screen cannot skip a different meeting.
    for (const Case& c : {Case{"still next", "meeting-1", {"answerHaloNudge", "skipNextMeeting"}},
                          Case{"another is next", "meeting-2", {"answerHaloNudge"}},
                          Case{"none is next", std::nullopt, {"answerHaloNudge"}}}) {
        SCOPED_TRACE(c.name);
        HaloControllerFixture fixture;
        fixture.model.nextMeeting = c.next;
        auto controller = fixture.start();
        fixture.model.publish(HaloSurface(ctlNudge("meeting-1")));
        ctlAnswers(*controller).onSkip();
        EXPECT_EQ(fixture.model.calls, c.calls);
    }
}

TEST(HaloControllerAnswers, AnAdhocOrUnnamedRecordingShowsTheCompanyMark) {
    using HaloViewValues::PillMarker;
    EXPECT_EQ(HaloViewValues::pillMarker("adhoc-x"), PillMarker::orvik);
    EXPECT_EQ(HaloViewValues::pillMarker(std::nullopt), PillMarker::orvik);
    EXPECT_EQ(HaloViewValues::pillMarker("meeting-1"), PillMarker::dot);
}

// ---- Hover ---------------------------------------------------------------------------------------

TEST(HaloControllerHover, EnteringThePillGrowsTheWindowAtIntentAndLeavingShrinksItAfterTheFade) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    const double t0 = fixture.clock.now();
    ctlAnswers(*controller).onHoverChange(true);
    // The window is still small at 0.13 s and has grown by 0.14 s, so a pointer that merely
    // crosses the pill does not resize it. advanceTo() takes absolute times, hence the offsets
    // from t0.
    fixture.clock.advanceTo(t0 + 0.13);
    EXPECT_EQ(controller->lastFrame()->size(), QSize(300, 60));
    fixture.clock.advanceTo(t0 + 0.14);
    EXPECT_EQ(controller->lastFrame()->size(), StandInCard::hoveredPillSize());
    EXPECT_TRUE(controller->lastFrameAnimated());

    fixture.clock.advanceTo(t0 + 1);
    const double t1 = fixture.clock.now();
    ctlAnswers(*controller).onHoverChange(false);
    // Leaving takes longer: the window keeps its hovered size until 0.46 s and is small again by
    // 0.47 s. Shrinking sooner would cut off a card that is still fading.
    fixture.clock.advanceTo(t1 + 0.46);
    EXPECT_EQ(controller->lastFrame()->size(), StandInCard::hoveredPillSize());
    fixture.clock.advanceTo(t1 + 0.47);
    EXPECT_EQ(controller->lastFrame()->size(), QSize(300, 60));
}

TEST(HaloControllerHover, TheStopCardIgnoresThePointer) {
    HaloControllerFixture fixture;
    auto controller = fixture.start();
    fixture.model.publish(ctlRecording());
    // Copied, not referenced: the stop card takes the pill's place, and the pill's callbacks must
    // still be callable afterwards.
    const auto pill = ctlAnswers(*controller);
    fixture.model.showHaloStopCard();
    const auto frame = controller->lastFrame();
    // A late hover from the replaced pill. The second that follows is well past the 0.14 s after
    // which a pill would have grown, so an unchanged frame means the hover was ignored and not
    // just delayed.
    pill.onHoverChange(true);
    fixture.advance(1);
    EXPECT_FALSE(controller->windowState().isHovered());
    EXPECT_EQ(controller->lastFrame(), frame);
}

}  // namespace
}  // namespace ruzovired
