#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ManualHaloClock.h"
#include "halo/HaloController.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "halo/doubles/StandInCardFactory.h"
#include "halo/placement/HaloScreen.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired::testing {

// One controller over the recording model, manual timers and clocks, preferences in memory and one
// 1440 × 900 screen whose top 25 px are a panel (as openbox's margin on the test display).
class HaloControllerFixture {
  public:
    using Instant = std::chrono::system_clock::time_point;

    RecordingHaloModel model;
    ManualHaloClock clock{100};
    std::shared_ptr<ManualHaloDelayScheduler> sentTimer = std::make_shared<ManualHaloDelayScheduler>();
    std::shared_ptr<ManualHaloDelayScheduler> updatedTimer = std::make_shared<ManualHaloDelayScheduler>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    bool reduceMotion = false;
    Instant wallNow = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    std::string displayKey = "7D3C2B1A-0000-4000-8000-00000000D15A";
    QRectF primary{0, 0, 1440, 900};
    HaloScreen screen = HaloScreen::fromQt(primary, QRectF(0, 25, 1440, 875), primary, displayKey);
    std::optional<HaloBannerArea> bannerArea;
    // What the controller follows the screens' changes with; a change calls it.
    std::function<void()> screensChanged = [] {};

    HaloController::Environment environment() {
        HaloController::Environment env;
        env.sentScheduler = sentTimer;
        env.updatedScheduler = updatedTimer;
        env.loadSettings = [this] { return RuzoviredSettings::load(*defaults); };
        env.saveSettings = [this](const RuzoviredSettings& settings) { settings.save(*defaults); };
        env.applyAppearance = [](RuzoviredAppearance) {};
        env.after = [this](double seconds, std::function<void()> job) {
            clock.after(seconds, std::move(job));
        };
        env.now = [this] { return clock.now(); };
        env.wallNow = [this] { return wallNow; };
        env.reduceMotion = [this] { return reduceMotion; };
        env.screens = [this] { return std::vector<HaloScreen>{screen}; };
        env.mainScreen = [this] { return std::optional(screen); };
        env.followScreens = [this](QObject&, std::function<void()> changed) {
            screensChanged = std::move(changed);
        };
        env.primaryGeometry = [this] { return primary; };
        env.compositorPresent = [] { return false; };
        env.bannerArea = bannerArea;
        env.cards = std::make_shared<StandInCardFactory>();
        return env;
    }

    std::unique_ptr<HaloController> start() {
        auto controller = std::make_unique<HaloController>(model, environment());
        controller->start();
        return controller;
    }
    // A controller over the application's real cards instead of the stand-ins.
    std::unique_ptr<HaloController> startWithRealCards() {
        auto env = environment();
        HaloCardEnvironment cards{[this] { return wallNow; }, *ZoneCalendar::named("UTC"),
                                  [] { return std::make_shared<ManualHaloDelayScheduler>(); }, nullptr};
        env.cards = std::make_shared<HaloCardViewFactory>(std::move(cards));
        auto controller = std::make_unique<HaloController>(model, std::move(env));
        controller->start();
        return controller;
    }
    // The only screen becomes one of that geometry and usable area (Qt coordinates), and says so.
    void changeScreen(const QRectF& geometry, const QRectF& available) {
        primary = geometry;
        screen = HaloScreen::fromQt(geometry, available, geometry, displayKey);
        screensChanged();
    }
    // Runs the jobs due by then on the manual clock.
    void advance(double seconds) { clock.advanceTo(clock.now() + seconds); }
};

}  // namespace ruzovired::testing
