/*
 * Checks the tray icon from its pixels to its timing: the marks MenuBarIcon renders, the symbolic
 * icon offered by name, the look of each state, and the breathing run by BreathDriver under
 * BreathVisibility. The pixel tests render at a known height and then sample or count pixels. The
 * driver tests pass in the clock and the tray's rate as lambdas, so time moves just when the test
 * moves it. The numbers 72, 36 and 2.4 recur because a breath is 72 frames over 2.4 seconds,
 * brightest at frame 0 and faintest at frame 36.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include "app/menubar/BreathTimerStandIn.h"
#include "library/LibraryPalette.h"
#include "menubar/BreathDriver.h"
#include "menubar/DBusStatusNotifierItemHost.h"
#include "menubar/MenuBarIcon.h"
#include "menubar/MenuBarStateLook.h"
#include "menubar/NamedImageIconEngine.h"

namespace ruzovired::testing {
namespace {

// The pip's centre, in device pixels, of an icon of height 18: the disc's frame shares the mark
// frame's bottom trailing corner, moved out by the overhang.
QPoint iconPipCentre(const QImage& image) {
    // Positions are worked out in points and scaled at the end. For h = 18 the centre is about
    // (16.33, 20.38), so at scale 2 the result is pixel (32, 40). The constants have to follow the
    // renderer's geometry, or the pip tests sample the wrong place.
    const double scale = image.devicePixelRatio();
    const double h = 18;
    const double padding = 0.28 * 0.49 * h + 0.5;
    const double right = padding + h * 310 / 400;
    const double bottom = padding + h;
    const double shift = 0.28 * 0.49 * h;
    const double d = 0.34 * h;
    return QPoint(int((right - d / 2 + shift) * scale), int((bottom - d / 2 + shift) * scale));
}

// The weights add up to 1, so black gives 0 and white gives 1. The stored components are used as
// they are, without converting them to linear light.
double iconLuminance(QColor colour) {
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
}

// The largest difference in luminance between the panel and any pixel of the icon laid on it.
double iconContrastOn(const QImage& icon, QColor panel) {
    QImage laid(icon.size(), QImage::Format_ARGB32_Premultiplied);
    laid.fill(panel);
    {
        // The inner scope ends the painter before the pixels of laid are read below.
        QPainter painter(&laid);
        painter.drawImage(QPoint(0, 0), icon.copy().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Starting from 0 means that an icon with no visible pixels scores no contrast and fails the
    // threshold.
    double most = 0;
    for (int y = 0; y < laid.height(); ++y)
        for (int x = 0; x < laid.width(); ++x)
            most = std::max(most, std::abs(iconLuminance(laid.pixelColor(x, y)) - iconLuminance(panel)));
    return most;
}

// The panel the desktop draws need not follow the scheme the application guessed: a light
// application on a dark top bar is the common case.
TEST(MenuBarIcon, TheIdleTrayMarkReadsOnALightAndADarkPanelWhicheverSchemeWasGuessed) {
    struct Case {
        const char* panel;
        QColor colour;
        ColorScheme guessed;
    };
    const std::vector<Case> cases{
        {"light panel, light guess", QColor(0xf2, 0xf2, 0xf2), ColorScheme::light},
        {"light panel, dark guess", QColor(0xf2, 0xf2, 0xf2), ColorScheme::dark},
        {"dark panel, light guess", QColor(0x1d, 0x1d, 0x1d), ColorScheme::light},
        {"dark panel, dark guess", QColor(0x1d, 0x1d, 0x1d), ColorScheme::dark},
    };
    for (const auto& c : cases) {
        const QImage icon = MenuBarIcon::panelImage(MenuBarState::idle, 18, c.guessed);
        ASSERT_FALSE(icon.isNull()) << c.panel;
        // The light panel has a luminance of about 0.95, so some pixel must be at 0.35 or darker;
        // the dark one has about 0.11, so some pixel must reach 0.71. One mark has to meet both
        // bounds, whatever the guess.
        EXPECT_GE(iconContrastOn(icon, c.colour), 0.6) << c.panel;
    }
}

TEST(MenuBarIcon, OnlyTheIdleMarkIsOfferedByItsSymbolicNameTheColouredStatesKeepTheirPixels) {
    // Walks the full table of raw values, so a state added there is checked too. A host that
    // recolours a symbolic icon would wipe out the colour that tells the other states apart, so
    // they must have no such name.
    for (const auto& [state, raw] : RawValues<MenuBarState>::entries) {
        const bool idle = state == MenuBarState::idle;
        EXPECT_EQ(MenuBarIcon::symbolicName(state).has_value(), idle) << raw;
        if (!idle)
            EXPECT_EQ(MenuBarIcon::panelImage(state, 18, ColorScheme::light),
                      MenuBarIcon::statusImage(state, 18, ColorScheme::light))
                << raw << " is drawn as ever";
    }
    EXPECT_EQ(MenuBarIcon::symbolicName(MenuBarState::idle), "ai.brenvale.ruzovired-symbolic");
}

// The theme icon a tray host recolours: one colour only, square, the same mark as the pixmaps.
TEST(MenuBarIcon, TheInstalledSymbolicIconIsTheIdleMarkInOneColour) {
    // The path comes from a compile-time macro. The file's base name must match what symbolicName
    // returns, because a tray host finds a theme icon by that name.
    const QString file = QString::fromUtf8(ORVIK_SYMBOLIC_ICON_FILE);
    EXPECT_TRUE(file.endsWith(QStringLiteral("/ai.brenvale.ruzovired-symbolic.svg")));
    QSvgRenderer svg(file);
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(16, 16));
    const int side = 64;
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    // Counts fully opaque pixels alone: along the smoothed edges, premultiplied colours are
    // rounded and would look like extra colours.
    std::set<QRgb> colours;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qAlpha(drawn.pixel(x, y)) == 255)
                colours.insert(drawn.pixel(x, y));
    EXPECT_EQ(colours.size(), 1U) << "a symbolic icon has one colour for the host to replace";

    // The drawn mark as tall as the square covers as much of it: the same shape, the same crop.
    const QImage mark = MenuBarIcon::render(MenuBarState::idle, side, 1, ColorScheme::light);
    // Counts pixels that are at least half opaque and ignores their colour, so the icon file and
    // the rendered mark can be compared although their inks and image sizes may differ.
    const auto coverage = [](const QImage& image) {
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                covered += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
        return covered;
    };
    // The 5 percent margin absorbs differences in edge smoothing between the two drawing paths; a
    // different shape or crop would change the area by more.
    EXPECT_NEAR(double(coverage(drawn)) / coverage(mark), 1.0, 0.05);
}

TEST(NamedImageIconEngine, AnIconCarriesItsNameAndDrawsItsImageAtEveryAskedSize) {
    // The image is taller than wide, so fitting it into a square leaves side margins. At 22 pixels
    // it becomes about 18.9 wide, with some 1.6 clear on each side, which is why column 0 must be
    // transparent below.
    QImage image(36, 42, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const QIcon icon(new NamedImageIconEngine(QStringLiteral("ai.brenvale.ruzovired-symbolic"), image));
    EXPECT_EQ(icon.name(), QStringLiteral("ai.brenvale.ruzovired-symbolic"));
    EXPECT_FALSE(icon.isNull());
    for (const QSize size : {QSize(22, 22), QSize(64, 64)}) {
        const QImage drawn = icon.pixmap(size).toImage();
        EXPECT_EQ(drawn.size(), size);
        EXPECT_EQ(drawn.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::red)) << size.width();
        EXPECT_EQ(qAlpha(drawn.pixel(0, size.height() / 2)), 0) << "letterboxed, not stretched";
    }
    // A name alone does not make an icon: with a null image the QIcon must report itself null.
    // QIcon takes ownership of the engine passed to it.
    EXPECT_TRUE(QIcon(new NamedImageIconEngine(QStringLiteral("x"), QImage())).isNull());
}

// A frame lasts 2.4 / 72 = 1/30 second, so 1.2 s is frame 36 and 2.399999 s is still frame 71. The
// full 2.4 s wraps to 0, and a time just before zero wraps back to 71 instead of giving a negative
// index.
TEST(MenuBarIcon, FrameIndexFollowsOneBreathOfTwoPointFourSeconds) {
    struct Case {
        double seconds;
        int frame;
    };
    for (const auto& c : std::vector<Case>{{0, 0}, {2.399999, 71}, {1.2, 36}, {-0.01, 71}, {2.4, 0}})
        EXPECT_EQ(MenuBarIcon::frameIndex(c.seconds), c.frame) << c.seconds;
}

// Scale has to be part of the key, or a screen at scale 1 could be given the image made for scale
// 2. The fraction is kept in full, so 1.25 is not merged with a neighbouring scale.
TEST(MenuBarIcon, TheCacheKeyCarriesStateHeightAndScaleWithFractions) {
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::recording, 18, 2), "recording-18.0-2.0");
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::recording, 18, 1), "recording-18.0-1.0");
    EXPECT_EQ(MenuBarIcon::cacheKey(MenuBarState::killSwitch, 18, 1.25), "killSwitch-18.0-1.25");
}

TEST(MenuBarIcon, BreathFramesWrapAroundTheCycle) {
    // Asks for the problem state because the tests here warm frames for recording alone. An
    // unwarmed frame comes back as a null image, so callers must warm first or handle null.
    EXPECT_TRUE(MenuBarIcon::breathFrame(MenuBarState::problem, 0, 18, ColorScheme::dark).isNull())
        << "nothing before the frames are warmed";
    MenuBarIcon::warmBreathFrames(MenuBarState::recording, 18, ColorScheme::light, true);
    const auto frame = [](int index) {
        return MenuBarIcon::breathFrame(MenuBarState::recording, index, 18, ColorScheme::light);
    };
    // Indexes are taken modulo 72 in both directions: 73 becomes 1 and -1 becomes 71.
    EXPECT_EQ(frame(73), frame(1));
    EXPECT_EQ(frame(-1), frame(71));
    EXPECT_NE(frame(0), frame(36)) << "frame 0 is opaque, frame 36 the faintest";
    // The pip's centre is where the breathing shows, so comparing alpha there also gives the
    // direction of the change, which the inequality above does not.
    const QPoint pip = iconPipCentre(frame(0));
    EXPECT_GT(qAlpha(frame(0).pixel(pip)), qAlpha(frame(36).pixel(pip)));
}

// Ties each state to its ink, pip and headline, and checks that its raw name reads back to the
// same state. Recording is the one state whose pip breathes; the problem pip is steady.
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
    // On a light bar the deeper amber and red, which stand out from it.
    const QColor amber = LibraryPalette::statusWarnInk().resolved(ColorScheme::light);
    EXPECT_EQ(pip.alpha(), 255);
    EXPECT_NEAR(pip.red(), amber.red(), 2);
    EXPECT_NEAR(pip.green(), amber.green(), 2);

    const QImage kill = MenuBarIcon::render(MenuBarState::killSwitch, 18, 2, ColorScheme::light);
    // The armed mark serves as the reference because it too has no pip. If a gap for a pip were
    // cut out of the kill switch's mark, it would cover fewer pixels than this one.
    const QImage plain = MenuBarIcon::render(MenuBarState::armed, 18, 2, ColorScheme::light);
    int covered = 0;
    int coveredPlain = 0;
    std::optional<QColor> solid;
    for (int y = 0; y < kill.height(); ++y) {
        for (int x = 0; x < kill.width(); ++x) {
            covered += qAlpha(kill.pixel(x, y)) > 0;
            coveredPlain += qAlpha(plain.pixel(x, y)) > 0;
            // Takes the first fully opaque pixel as the ink, since edge pixels are partly
            // transparent. The ASSERT below guards the dereference in case none was found.
            if (!solid && qAlpha(kill.pixel(x, y)) == 255)
                solid = kill.pixelColor(x, y);
        }
    }
    EXPECT_EQ(covered, coveredPlain) << "the kill switch's mark keeps its whole shape";
    const QColor red = LibraryPalette::statusRiskInk().resolved(ColorScheme::light);
    ASSERT_TRUE(solid.has_value());
    EXPECT_NEAR(solid->red(), red.red(), 2);
    EXPECT_NEAR(solid->green(), red.green(), 2);
    EXPECT_EQ(qAlpha(kill.pixel(iconPipCentre(kill))), 0) << "no pip past the mark's corner";
}

// Notifications follow changes of the set, not calls. The first clear and the second lock change
// nothing and stay silent.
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
    // Two reasons are removed but one notification is sent: the lock, the sleep and this call make
    // the 3 expected below.
    visibility.clearAll();
    EXPECT_TRUE(visibility.isSeen());
    EXPECT_EQ(changes, 3);
}

TEST(BreathDriver, ALockStopsTheFrameTimerAtOnceAndTheUnlockRestartsItAtTheCurrentFrame) {
    BreathVisibility visibility;
    // The start is a whole number of breaths, 978307200 / 2.4 = 407628000, so the clock begins at
    // frame 0.
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200));
    BreathDriver driver(
        &visibility, [&] { return now; }, [] { return BreathDriver::everyFramePerSecond; });
    EXPECT_FALSE(driver.timerRunning());
    driver.setBreathingState(MenuBarState::recording);
    EXPECT_TRUE(driver.timerRunning());
    visibility.set(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_FALSE(driver.timerRunning()) << "in the same turn";
    // Half a breath passes while the screen is locked. The frame stays at 0 until the unlock,
    // which then jumps straight to 1.2 s * 30 = 36 instead of resuming where it stopped.
    now += std::chrono::milliseconds(1200);
    EXPECT_EQ(driver.frame(), 0) << "a stopped driver keeps its frame";
    visibility.clear(BreathVisibility::HiddenReason::screenLocked);
    EXPECT_TRUE(driver.timerRunning());
    EXPECT_EQ(driver.frame(), 36);
    driver.setBreathingState(std::nullopt);
    EXPECT_FALSE(driver.timerRunning());
}

TEST(BreathDriver, FramesArePublishedOnlyWhenTheSampledFrameChanges) {
    struct Case {
        double changesPerSecond;
        std::vector<int> published;
    };
    // From the cycle's start: 10, 50, 110 and 160 ms later.
    for (const auto& c : std::vector<Case>{{30, {1, 3, 4}}, {10, {3}}}) {
        // At the four moments the clock is in frames 0, 1, 3 and 4. With a step of 1 the first
        // tick brings nothing new and the rest publish 1, 3 and 4; with a step of 3 the driver
        // publishes 3 once, and the clock's move to frame 4 adds nothing.
        auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200));
        // The driver works without a BreathVisibility, and with no breathing state set the test
        // calls tick by hand instead of relying on the timer.
        BreathDriver driver(
            nullptr, [&] { return now; }, [&] { return c.changesPerSecond; });
        std::vector<int> published;
        QObject::connect(&driver, &BreathDriver::frameChanged,
                         [&](int frame) { published.push_back(frame); });
        for (const int ms : {10, 40, 60, 50}) {
            now += std::chrono::milliseconds(ms);
            driver.tick();
        }
        EXPECT_EQ(published, c.published) << c.changesPerSecond;
    }
}

// Full speed is 30 frames a second, so a step s needs 30 / s changes a second. The step must also
// divide 36, or the samples would miss frame 0 or frame 36.
TEST(BreathDriver, TheStepIsTheSmallestUnderTheTraysRateThatLandsOnTheBrightestAndFaintestFrames) {
    struct Case {
        double changesPerSecond;
        int step;
    };
    // A rate of 7 would allow a step of 5, but 5 does not divide 36, so 6 is taken. At 29.9 a step
    // of 1 is just too fast and 2 is used. Zero and negative rates fall back to 36, which leaves
    // the two extremes.
    const std::vector<Case> cases{{60, 1},   {30, 1}, {29.9, 2}, {10, 3}, {7, 6},  {5, 6},
                                  {2.5, 12}, {2, 18}, {1, 36},   {0, 36}, {-1, 36}};
    for (const auto& c : cases) {
        const int step = BreathDriver::framesPerStep(c.changesPerSecond);
        EXPECT_EQ(step, c.step) << c.changesPerSecond;
        EXPECT_EQ(36 % step, 0) << c.changesPerSecond;
    }
}

// Over two whole breaths from a moment inside a frame, the driver standing in for the tray's
// timer: each tray gets no more new frames than it takes, one firing for each, every one the
// frame of the curve nearest to the clock's, and the brightest and faintest in every breath.
TEST(BreathDriver, EachTrayGetsTheBreathSampledAtItsRateWithOneWakePerChange) {
    using namespace std::chrono_literals;
    struct Case {
        const char* tray;
        double changesPerSecond;
        int changesPerBreath;
    };
    // A step of 6 gives 72 / 6 = 12 changes a breath. The last row derives its count from the
    // host's own constant, so it follows if that rate is changed.
    const std::vector<Case> cases{
        {"XEmbed, painted here", BreathDriver::everyFramePerSecond, 72},
        {"a host taking five a second", 5, 12},
        {"a StatusNotifierItem", DBusStatusNotifierItemHost::breathingIconChangesPerSecond,
         72 / BreathDriver::framesPerStep(DBusStatusNotifierItemHost::breathingIconChangesPerSecond)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        // The extra 437 ms is about 13.1 frames, so the run begins inside frame 13 and not on a
        // frame boundary, where timing errors could hide.
        const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(978307200)) + 437ms;
        auto now = start;
        BreathDriver driver(
            nullptr, [&] { return now; }, [&] { return c.changesPerSecond; });
        const int step = BreathDriver::framesPerStep(c.changesPerSecond);
        std::vector<std::set<int>> breaths(2);
        int changes = 0;
        QObject::connect(&driver, &BreathDriver::frameChanged, [&](int frame) {
            ++changes;
            // Distance is measured around the cycle, so a clock at frame 71 and a shown frame 0
            // are 1 apart, not 71. Half a step is the most a nearest sample can be off: 3 for a
            // step of 6, and 0 for a step of 1.
            const int behind = (MenuBarIcon::frameIndex(now) - frame + 72) % 72;
            EXPECT_LE(std::min(behind, 72 - behind), step / 2) << "at frame " << MenuBarIcon::frameIndex(now);
            breaths[now < start + 2400ms ? 0 : 1].insert(frame);
        });
        driver.setBreathingState(MenuBarState::recording);
        // The clock variable is handed over along with the driver, whose clock lambda reads it by
        // reference, so both see the same simulated time. The 4800 ms are exactly two breaths.
        const int firings = breatheFor(driver, now, 4800ms);

        EXPECT_EQ(changes, 2 * c.changesPerBreath);
        // At five a second the limit is 4.8 * 5 = 24, and two breaths of 12 changes use all of it.
        // The tiny margin keeps floating-point rounding from failing that exact fit.
        EXPECT_LE(changes, 4.8 * c.changesPerSecond + 1e-9);
        EXPECT_EQ(firings, changes) << "the timer wakes only to change the frame";
        for (const auto& breath : breaths) {
            EXPECT_EQ(breath.count(0), 1U) << "the brightest frame";
            EXPECT_EQ(breath.count(36), 1U) << "the faintest frame";
        }
    }
}

}  // namespace
}  // namespace ruzovired::testing
