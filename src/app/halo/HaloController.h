#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include "halo/HaloStopStage.h"
#include "halo/HaloSurface.h"
#include "halo/HaloWindowState.h"
#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCardInput.h"
#include "halo/hover/HaloHoverMachine.h"
#include "halo/hover/HaloHoverSink.h"
#include "halo/placement/HaloBannerArea.h"
#include "halo/placement/HaloDragTracker.h"
#include "halo/placement/HaloScreen.h"
#include "halo/timing/HaloSentDwell.h"
#include "halo/timing/HaloUpdatedDwell.h"
#include "settings/AutoStopOutcome.h"
#include "settings/HaloAnchor.h"
#include "settings/HaloPosition.h"
#include "settings/RuzoviredSettings.h"
#include "settings/SettingsPane.h"
#include "support/Uuid.h"

namespace ruzovired {

class HaloCard;
class HaloCardFactory;
class HaloModel;
class HaloOnboardingBox;
class HaloPanel;
class UserDefaults;

// Turns the model's surface into the one card of the floating panel: it places and fits the panel
// (again after any change of screens), follows drags into per-display anchors, times the pill's hover, the
// sent receipt and the update note, steps the stop card, answers Escape and binds every card control to a
// model action. One per process, on the main thread; the model must outlive it. Callbacks it hands out hold
// it weakly and do nothing once it is gone.
class HaloController : public QObject, private HaloHoverSink {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;

    // The seams, each with its production value in `production`.
    struct Environment {
        std::shared_ptr<HaloDelayScheduler> sentScheduler;
        std::shared_ptr<HaloDelayScheduler> updatedScheduler;
        std::function<RuzoviredSettings()> loadSettings;
        std::function<void(const RuzoviredSettings&)> saveSettings;
        std::function<void(RuzoviredAppearance)> applyAppearance;
        // Runs a job on the main thread after a number of seconds (never inside the call).
        std::function<void(double, std::function<void()>)> after;
        // Seconds on a steady clock.
        std::function<double()> now;
        std::function<Instant()> wallNow;
        std::function<bool()> reduceMotion;
        // Every screen, the first being the primary one.
        std::function<std::vector<HaloScreen>()> screens;
        // The screen a hidden panel shows on: the one under the pointer, else the primary.
        std::function<std::optional<HaloScreen>()> mainScreen;
        // Overrides the screen of a visible panel when set.
        std::function<std::optional<HaloScreen>()> panelScreen;
        // Calls the callback on the main thread whenever a screen comes or goes or changes its
        // geometry, usable area or scale, for as long as the object lives.
        std::function<void(QObject&, std::function<void()>)> followScreens;
        // The primary screen's geometry in Qt coordinates.
        std::function<QRectF()> primaryGeometry;
        std::function<bool()> compositorPresent;
        // Where the desktop shows its notification banners, if over the Halo's top-centre place.
        std::optional<HaloBannerArea> bannerArea;
        std::shared_ptr<HaloCardFactory> cards;

        static Environment production(std::shared_ptr<UserDefaults> defaults);
    };

    HaloController(HaloModel& model, Environment environment, QObject* parent = nullptr);
    ~HaloController() override;

    void start();

    bool mayShowStuckCard(const Uuid& recordingId, Instant now) const;
    void autoStopSettled(const AutoStopOutcome& outcome);
    void prewarmPanel();
    void applySettings(const RuzoviredSettings& settings);
    void setStopStage(std::optional<HaloStopStage> stage);
    void handleCancel();
    void beginSentRow(bool saved);
    void endUpdatedNote();
    void pointerHover(bool inside);
    // Screen points (Qt coordinates) of a drag of the pill or the stop card.
    void dragChanged(QPointF mouse);
    void dragEnded(QPointF mouse);
    // Without a tray the panel never vanishes: with no surface it shows the idle mark, whose click
    // opens the status menu.
    void setIdleMarkShown(bool shown);
    bool idleMarkShown() const { return idleMarkShown_; }
    // Where the panel is on screen (Qt coordinates); nothing while it is hidden.
    std::optional<QRect> shownFrame() const;

    // What is on show, for the panel's tests and the snapshots.
    HaloPanel* panel() const { return panel_.get(); }
    HaloCard* shownCard() const;
    const std::optional<HaloSurface>& current() const { return current_; }
    std::optional<HaloStopStage> stopStage() const { return stopStage_; }
    bool isSentShown() const { return isSentShown_; }
    const HaloWindowState& windowState() const { return windowState_; }
    HaloPosition position() const { return position_; }
    const std::map<std::string, HaloAnchor>& anchors() const { return anchors_; }
    // The last frame given to the panel (Qt coordinates) and whether it was animated.
    const std::optional<QRect>& lastFrame() const { return lastFrame_; }
    bool lastFrameAnimated() const { return lastFrameAnimated_; }
    int showCount() const { return showCount_; }
    int rootsCreated() const { return rootsCreated_; }
    // The step holder of the onboarding card on screen; null before the first onboarding card.
    HaloOnboardingBox* onboardingBox() const { return onboardingBox_.get(); }

  private:
    // HaloHoverSink
    bool showsRecording() const override;
    bool showsStopStage() const override;
    void hoverFlagsChanged(bool isHovered, bool isHoverContentVisible, double fadeSeconds) override;
    void refitToContent(bool animate) override;

    void render(const std::optional<HaloSurface>& surface);
    void renderCurrent() { render(current_); }
    void renderSurface(const HaloSurface& surface);
    void show(HaloCardInput input);
    HaloPanel& existingPanel();
    void hidePanel();
    void resetHover();
    void stopUpdatedDwell();
    void beginUpdatedDwell(const HaloUpdatedNote& note);

    // Placement.
    void applyFrame(QSizeF contentSize, bool animate, const std::optional<HaloScreen>& on);
    std::optional<HaloScreen> chooseScreen(const std::optional<HaloScreen>& on) const;
    std::optional<HaloScreen> screenOfPanel() const;
    std::optional<QSizeF> measuredContentSize() const;
    void measureAndReframe(bool animate);
    void panelDidMove(QPointF origin);
    void deferredRefit();
    void screensChanged();
    void replaceOnScreens();

    // Answers.
    HaloAnswers answersFor(const HaloSurface& surface);
    HaloAnswers nudgeAnswers(const HaloNudge& nudge);
    HaloAnswers consentAnswers();
    HaloAnswers callAnswers(const HaloSurface& surface);
    HaloAnswers stopAnswers();
    HaloAnswers pillAnswers();
    HaloAnswers stuckAnswers(const HaloStuckRecording& stuck);
    HaloAnswers permissionAnswers(const HaloPermissionPrompt& prompt);
    HaloAnswers checklistAnswers();
    HaloAnswers classifyAnswers();
    HaloAnswers updatedAnswers();
    HaloAnswers signInAnswers();
    HaloAnswers onboardingAnswers();
    // Changes the step of the onboarding card on screen; false when there is none to change.
    bool updateOnboardingInPlace(const HaloOnboarding& onboarding);
    HaloAnswers::Action openSettingsPane(SettingsPane pane) const;
    HaloAnswers::Action openOrvik() const;
    HaloAnswers::Action skipIfStillNext(std::string meetingExternalId) const;
    void dismissStuck(const Uuid& recordingId);

    // Runs `step` later on the main thread while the controller exists.
    void later(double seconds, std::function<void(HaloController&)> step);

    HaloModel& model_;
    Environment env_;
    std::unique_ptr<HaloPanel> panel_;
    QMetaObject::Connection observation_;
    QMetaObject::Connection cardObservation_;
    std::optional<HaloSurface> current_;
    bool hasRendered_ = false;
    std::optional<HaloSurface> delivered_;
    HaloWindowState windowState_;
    std::unique_ptr<HaloHoverMachine> hover_;
    std::optional<HaloStopStage> stopStage_;
    bool isSentShown_ = false;
    bool isSavedReceipt_ = false;
    HaloSentDwell sentDwell_;
    std::shared_ptr<HaloUpdatedDwell> updatedDwell_;
    std::optional<HaloUpdatedNote> shownUpdatedNote_;
    std::optional<HaloRootKind> shownKind_;
    std::optional<QSizeF> shownContentSize_;
    std::map<Uuid, Instant> stuckDismissedAt_;
    HaloDragTracker drag_;
    bool refitPendingAfterDrop_ = false;
    bool replacePending_ = false;
    std::map<std::string, HaloAnchor> anchors_;
    HaloPosition position_ = HaloPosition::topCentre;
    std::optional<QRect> lastFrame_;
    bool lastFrameAnimated_ = false;
    bool prewarmed_ = false;
    int showCount_ = 0;
    int rootsCreated_ = 0;
    bool idleMarkShown_ = false;
    std::shared_ptr<HaloOnboardingBox> onboardingBox_;
};

}  // namespace ruzovired
