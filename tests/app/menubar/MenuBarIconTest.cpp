#include <gtest/gtest.h>

#include "library/LibraryPalette.h"
#include "menubar/BreathDriver.h"
#include "menubar/MenuBarStateLook.h"

namespace ruzovired::testing {
namespace {

// The pip's centre, in device pixels, of an icon of height 18: the disc's frame shares the mark
// frame's bottom trailing corner, moved out by the overhang.
QPoint iconPipCentre(const QImage& image) {
    const double scale = image.devicePixelRatio();
    const double h = 18;
    const double padding = 0.28 * 0.49 * h + 0.5;
    const double right = padding + h * 310 / 400;
    const double bottom = padding + h;
    const double shift = 0.28 * 0.49 * h;
    const double d = 0.34 * h;
    return QPoint(int((right - d / 2 + shift) * scale), int((bottom - d / 2 + shift) * scale));
}

TEST(MenuBarIcon, FrameIndexFollowsOneBreathOfTwoPointFourSeconds) {
    struct Case {
        double seconds;
        int frame;
    };
    for (const auto& c : std::vector<Case>{{0, 0}, {2.399999, 71}, {1.2, 36}, {-0.01, 71}, {2.4, 0}})
        EXPECT_EQ(MenuBarIcon::frameIndex(c.seconds), c.frame) << c.seconds;
}

TEST(MenuBarIcon, TheCacheKeyCarriesStateHeightAndScaleWithFractions) {
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::recording, 18, 2), "recording-18.0-2.0");
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::recording, 18, 1), "recording-18.0-1.0");
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::killSwitch, 18, 1.25), "killSwitch-18.0-1.25");
}

TEST(MenuBarIcon, BreathFramesWrapAroundTheCycle) {
    EXPECT_TRUE(MenuBarIcon::breathFrame(MenuBarState::problem, 0, 18, ColorScheme::dark).isNull())
        << "nothing before the frames are warmed";
    MenuBarIcon::warmBreathFrames(MenuBarState::recording, 18, ColorScheme::light, true);
    const auto frame = [](int index) {
        return MenuBarIcon::breathFrame(MenuBarState::recording, index, 18, ColorScheme::light);
    };
    EXPECT_EQ(frame(73), frame(1));
    EXPECT_EQ(frame(-1), frame(71));
    EXPECT_NE(frame(0), frame(36)) << "frame 0 is opaque, frame 36 the faintest";
    const QPoint pip = iconPipCentre(frame(0));
    EXPECT_GT(qAlpha(frame(0).pixel(pip)), qAlpha(frame(36).pixel(pip)));
}

TEST(MenuBarIcon, EachStateHasItsInkAndPip) {
    struct Case {
        MenuBarState state;
        MarkInk ink;
        MarkPip pip;
        const char* headline;
    };
    const std::vector<Case> cases{
        {MenuBarState::idle, MarkInk::adaptiveLabel, MarkPip::none, "Ready to record"},
        {MenuBarState::armed, MarkInk::accent, MarkPip::none, "Meeting starting soon"},
        {MenuBarState::recording, MarkInk::recording, MarkPip::breathing, "Recording"},
        {MenuBarState::problem, MarkInk::warn, MarkPip::steady, "Needs attention"},
        {MenuBarState::killSwitch, MarkInk::risk, MarkPip::none, "Recording is off for your workspace"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarStateLook::ink(c.state), c.ink) << rawValue(c.state);
        EXPECT_EQ(MenuBarStateLook::pip(c.state), c.pip) << rawValue(c.state);
        EXPECT_EQ(MenuBarStateLook::headline(c.state), c.headline);
        EXPECT_EQ(fromRawValue<MenuBarState>(rawValue(c.state)), c.state);
    }
    EXPECT_FALSE(fromRawValue<MenuBarState>("Idle").has_value());
}

TEST(MenuBarIcon, AProblemHasAFullAmberPipAndTheKillSwitchNoPipAndNoGap) {
    const QImage problem = MenuBarIcon::render(MenuBarState::problem, 18, 2, ColorScheme::light);
    const QColor pip = problem.pixelColor(iconPipCentre(problem));
    const QColor amber = LibraryPalette::statusWarn().resolved(ColorScheme::light);
    EXPECT_EQ(pip.alpha(), 255);
    EXPECT_NEAR(pip.red(), amber.red(), 2);
    EXPECT_NEAR(pip.green(), amber.green(), 2);

    const QImage kill = MenuBarIcon::render(MenuBarState::killSwitch, 18, 2, ColorScheme::light);
    const QImage plain = MenuBarIcon::render(MenuBarState::armed, 18, 2, ColorScheme::light);
    int covered = 0;
    int coveredPlain = 0;
    std::optional<QColor> solid;
    for (int y = 0; y < kill.height(); ++y) {
        for (int x = 0; x < kill.width(); ++x) {
            covered += qAlpha(kill.pixel(x, y)) > 0;
            coveredPlain += qAlpha(plain.pixel(x, y)) > 0;
            if (!solid && qAlpha(kill.pixel(x, y)) == 255)
                solid = kill.pixelColor(x, y);
        }
    }
    EXPECT_EQ(covered, coveredPlain) << "the kill switch's mark keeps its whole shape";
    const QColor red = LibraryPalette::statusRisk().resolved(ColorScheme::light);
    ASSERT_TRUE(solid.has_value());
    EXPECT_NEAR(solid->red(), red.red(), 2);
    EXPECT_NEAR(solid->green(), red.green(), 2);
    EXPECT_EQ(qAlpha(kill.pixel(iconPipCentre(kill))), 0) << "no pip past the mark's corner";
}

TEST(BreathVisibility, RepeatedLocksChangeOnceAndAnUnlockWithoutLockNotifiesNobody) {
    BreathVisibility visibility;
    int changes = 0;
    QObject::connect(&visibility, &BreathVisibility::hiddenReasonsChanged, [&] { ++changes; });
    visibility.clear(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_EQ(changes, 0);
    visibility.set(BreathVisibility::HiddenReason::screenLocked);
    visibility.set(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_EQ(changes, 1);
    visibility.set(BreathVisibility::HiddenReason::displayAsleep);
    visibility.clearAll();
    EXPECT_TRUE(visibility.isSeen());
    EXPECT_EQ(changes, 3);
}

TEST(BreathDriver, ALockStopsTheFrameTimerAtOnceAndTheUnlockRestartsItAtTheCurrentFrame) {
    BreathVisibility visibility;
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200));
    BreathDriver driver(&visibility, [&] { return now; });
    EXPECT_FALSE(driver.timerRunning());
    driver.setBreathingState(MenuBarState::recording);
    EXPECT_TRUE(driver.timerRunning());
    visibility.set(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_FALSE(driver.timerRunning()) << "in the same turn";
    now += std::chrono::milliseconds(1200);
    EXPECT_EQ(driver.frame(), 0) << "a stopped driver keeps its frame";
    visibility.clear(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_TRUE(driver.timerRunning());
    EXPECT_EQ(driver.frame(), 36);
    driver.setBreathingState(std::nullopt);
    EXPECT_FALSE(driver.timerRunning());
}

TEST(BreathDriver, FramesArePublishedOnlyWhenTheIndexChanges) {
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200));
    BreathDriver driver(nullptr, [&] { return now; });
    std::vector<int> published;
    QObject::connect(&driver, &BreathDriver::frameChanged, [&](int frame) { published.push_back(frame); });
    driver.tick();
    now += std::chrono::milliseconds(10);
    driver.tick();
    now += std::chrono::milliseconds(40);
    driver.tick();
    EXPECT_EQ(published, std::vector<int>{1});
}

}  // namespace
}  // namespace ruzovired::testing
