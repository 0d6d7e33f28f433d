/*
 * Drives the appearance pane through its own controls and checks three things against each other:
 * what is shown, what is stored and what is applied. The first fixture opens the pane over a real
 * settings store with a recording callback in place of the applier, so the order of storing and
 * applying can be seen. Plain tests between the fixtures check the static functions for levels,
 * colours and slider geometry. The last fixture opens the pane inside a whole settings window and
 * lets a choice reach the process-wide appearance service, which also follows a faked desktop
 * portal. Both fixtures put that service back to the system appearance when they end.
 */
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

#include "app/kit/FakeDesktopPortal.h"
#include "appearance/AppearanceApplier.h"
#include "appearance/AppearanceService.h"
#include "chrome/KitContrast.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/AppearancePane.h"
#include "settings/panes/AppearanceThumbnail.h"
#include "settings/panes/GlassPreview.h"
#include "settings/panes/GlassSlider.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

const QString kAppearanceColorScheme = QStringLiteral("color-scheme");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");

// Reads the value through the accessibility interface, which is where a screen reader gets it, so
// the tests check the spoken wording and not only the number. Gives an empty string when the
// widget has no interface, which then fails the comparison.
QString glassAccessibleValue(QWidget& control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&control);
    return face != nullptr ? face->text(QAccessible::Value) : QString();
}

// A widget without an opacity effect counts as 1.0, so a test passes whether the pane removes the
// effect or sets it to full.
double graphicsOpacity(const QWidget& widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget.graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

// A pane over a real document and a store that tells the owner, recording every appearance
// applied together with the stored choice at that moment.
class AppearancePaneTest : public ::testing::Test {
  protected:
    // The service is a singleton that outlives the fixture; a choice left in it would carry over
    // into the next test of this process.
    ~AppearancePaneTest() override {
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::system);
    }

    // Settings that matter at opening must be in the store before this call. The callback captures
    // the fixture, so the pane must not outlive it; the tests keep it in a local variable.
    std::unique_ptr<AppearancePane> openPane(bool reduceTransparency = false) {
        AppearancePane::Inputs inputs;
        inputs.reduceTransparency = reduceTransparency;
        inputs.apply = [this](RuzoviredAppearance choice) {
            // The pair is the choice handed over and the choice the store holds at that moment.
            // Were the callback run before the store was updated, the two would differ.
            applied.emplace_back(choice, store.settings().appearance);
        };
        return std::make_unique<AppearancePane>(store, std::move(inputs));
    }
    // Loads from the defaults and not from the store's copy in memory, so a passing check shows
    // that the value was written through.
    RuzoviredSettings saved() { return RuzoviredSettings::load(defaults); }
    // Puts the same values in the defaults and in the store, so the two agree when the pane opens.
    // A test below expects ownerTold to be still 0 afterwards, so this preparation must not count
    // as a change made by the user.
    void storeBeforeOpening(bool matches, double level) {
        RuzoviredSettings settings = saved();
        settings.glassMatchesMac = matches;
        settings.glassLevel = level;
        settings.save(defaults);
        store.setSettings(settings);
    }

    // The order of these members matters: the store refers to the defaults, and the defaults live
    // in the folder. Members are destroyed in reverse, so each goes before the one it depends on.
    testing::TempDir folder;
    JsonUserDefaults defaults{folder / "defaults.json"};
    int ownerTold = 0;
    RuzoviredSettingsStore store{defaults, [this](const RuzoviredSettings&) { ++ownerTold; }};
    std::vector<std::pair<RuzoviredAppearance, RuzoviredAppearance>> applied;
};

TEST_F(AppearancePaneTest, choosingAnAppearanceStoresItThenAppliesIt) {
    const auto pane = openPane();
    EXPECT_TRUE(pane->thumbnail(RuzoviredAppearance::system).isRinged());

    pane->thumbnail(RuzoviredAppearance::dark).click();

    EXPECT_EQ(saved().appearance, RuzoviredAppearance::dark);
    using Applied = std::pair<RuzoviredAppearance, RuzoviredAppearance>;
    EXPECT_EQ(applied, (std::vector<Applied>{{RuzoviredAppearance::dark, RuzoviredAppearance::dark}}))
        << "applied after the store holds the choice";
    EXPECT_TRUE(pane->thumbnail(RuzoviredAppearance::dark).isRinged());
    EXPECT_FALSE(pane->thumbnail(RuzoviredAppearance::system).isRinged());
}

TEST_F(AppearancePaneTest, choosingTheStoredAppearanceAgainWritesAndAppliesAgain) {
    const auto pane = openPane();
    pane->thumbnail(RuzoviredAppearance::light).click();
    pane->thumbnail(RuzoviredAppearance::light).click();

    EXPECT_EQ(ownerTold, 2);
    EXPECT_EQ(applied.size(), 2U);
    EXPECT_TRUE(pane->thumbnail(RuzoviredAppearance::light).isRinged())
        << "a second click does not unring it";
}

TEST_F(AppearancePaneTest, thumbnailsAreNamedAndTheStoredOneReadsChecked) {
    // Set before the pane opens, so the checked state comes from the stored value and not from a
    // click.
    store.set(&RuzoviredSettings::appearance, RuzoviredAppearance::light);
    const auto pane = openPane();
    struct Case {
        const char* name;
        RuzoviredAppearance choice;
        const char* title;
        bool checked;
    };
    const Case cases[] = {
        {"system", RuzoviredAppearance::system, "System", false},
        {"light", RuzoviredAppearance::light, "Light", true},
        {"dark", RuzoviredAppearance::dark, "Dark", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& thumbnail = pane->thumbnail(c.choice);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&thumbnail);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), c.title);
        EXPECT_EQ(static_cast<bool>(face->state().checked), c.checked);
    }
}

TEST_F(AppearancePaneTest, theSliderMovesInQuarterStepsReadInPercentSolid) {
    // Matching is turned off because the slider is disabled while it is on.
    storeBeforeOpening(false, 0.0);
    const auto pane = openPane();
    QSlider& control = pane->slider().control();
    EXPECT_EQ(glassAccessibleValue(control), "0 percent solid");
    const char* const readings[] = {"25 percent solid", "50 percent solid", "75 percent solid",
                                    "100 percent solid"};
    double expected = 0;
    for (const char* reading : readings) {
        SCOPED_TRACE(reading);
        // Takes one single step as an arrow key would, so the control's step size is tested along
        // with the handling of its new value.
        control.triggerAction(QAbstractSlider::SliderSingleStepAdd);
        expected += 0.25;
        // Quarters are exact in binary, so the running sum gathers no rounding error over the four
        // steps.
        EXPECT_DOUBLE_EQ(saved().glassLevel.value(), expected);
        EXPECT_EQ(glassAccessibleValue(control), reading);
    }
}

// The cases share one pane, so each starts from the level the one before settled on.
TEST_F(AppearancePaneTest, aDraggedSliderSettlesOnTheNearestQuarter) {
    storeBeforeOpening(false, 0.5);
    const auto pane = openPane();
    struct Case {
        const char* name;
        int position;
        double stored;
    };
    const Case cases[] = {
        {"just past a half", 560, 0.5},
        {"nearer three quarters", 690, 0.75},
        {"near the clear end", 90, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions are in thousandths. 560 is 0.56, which is 0.06 from a half and 0.19 from three
        // quarters, so it settles on 0.5; 690 is 0.06 short of 0.75; 90 is nearer 0 than 0.25.
        pane->slider().control().setValue(c.position);
        EXPECT_DOUBLE_EQ(saved().glassLevel.value(), c.stored);
        // The slider itself must move to the quarter too, or it would show a level other than the
        // stored one.
        EXPECT_DOUBLE_EQ(pane->slider().level(), c.stored);
    }
}

TEST_F(AppearancePaneTest, aLevelStoredBetweenStepsIsShownAsItIsAndReadTruncated) {
    storeBeforeOpening(false, 0.555);
    const auto pane = openPane();
    EXPECT_DOUBLE_EQ(pane->slider().level(), 0.555);
    EXPECT_DOUBLE_EQ(pane->preview().level(), 0.555);
    // 0.555 is 55.5 percent: cut down it reads 55, where rounding would give 56.
    EXPECT_EQ(glassAccessibleValue(pane->slider().control()), "55 percent solid");
    EXPECT_DOUBLE_EQ(saved().glassLevel.value(), 0.555) << "showing it writes nothing";
    // Opening must not snap 0.555 to a quarter: that would change a stored value without the user
    // having touched the slider.
    EXPECT_EQ(ownerTold, 0);
}

TEST_F(AppearancePaneTest, whileASnapshotRendersTheSliderIsOneDrawnElementReadInPercent) {
    storeBeforeOpening(false, 0.555);
    const auto pane = openPane();
    // Set before the pane is shown, so it is already in force for the first showing.
    AppearanceService::setSnapshotRendering(pane.get(), true);
    // Qt then treats the pane as visible without putting a window on the screen. Without showing
    // it, the control would be invisible anyway and the check below would prove nothing.
    pane->setAttribute(Qt::WA_DontShowOnScreen);
    pane->show();

    EXPECT_FALSE(pane->slider().control().isVisible()) << "the drawn track takes no input";
    // Asks the slider widget itself, not the inner control as the other tests do, since the
    // control is hidden here and the outer widget has to carry the role, name and value.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&pane->slider());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Slider);
    EXPECT_EQ(face->text(QAccessible::Name), AppearancePane::glassTitle);
    EXPECT_EQ(face->text(QAccessible::Value), "55 percent solid");
}

TEST_F(AppearancePaneTest, reducedTransparencyShowsSolidDimmedAndLeavesTheStoredGlassAlone) {
    // Both stored values differ from what the pane should show: matching is on but the switch must
    // read off, and 0.3 is stored but 1.0 is shown.
    storeBeforeOpening(true, 0.3);
    const auto pane = openPane(true);

    EXPECT_FALSE(pane->matchSwitch().isChecked());
    EXPECT_FALSE(pane->matchSwitch().isEnabled());
    EXPECT_DOUBLE_EQ(pane->preview().level(), 1.0);
    EXPECT_DOUBLE_EQ(pane->preview().pictureOpacity(), 0.55);
    EXPECT_DOUBLE_EQ(pane->slider().level(), 1.0);
    EXPECT_FALSE(pane->slider().isEnabled());
    EXPECT_DOUBLE_EQ(graphicsOpacity(pane->slider()), 0.75);
    EXPECT_EQ(glassAccessibleValue(pane->slider().control()), "100 percent solid");
    // The footnote is null when transparency isn't reduced, so it is checked before its text is
    // read.
    ASSERT_NE(pane->footnote(), nullptr);
    EXPECT_EQ(pane->footnote()->text(), "This desktop draws no transparency, so Orvik is Solid.");
    // The solid look is display only. Writing it back would lose the user's choice for a desktop
    // that does draw transparency.
    EXPECT_TRUE(saved().glassMatchesMac);
    EXPECT_DOUBLE_EQ(saved().glassLevel.value(), 0.3);
}

TEST_F(AppearancePaneTest, withoutReducedTransparencyThereIsNoFootnote) {
    const auto pane = openPane(false);
    EXPECT_EQ(pane->footnote(), nullptr);
    const auto labels = pane->findChildren<QLabel*>();
    EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains(QStringLiteral("Glass arrives"));
    }));
}

// The desktop lends the window no glass while it matches the computer: it paints opaque, and the
// preview and the slider say Solid rather than a tint nobody sees.
TEST_F(AppearancePaneTest, matchingTheComputerShowsSolidAsTheWindowPaintsUntilTurnedOff) {
    // 0.8 is stored but hidden while matching is on, so its return after the click shows that it
    // was kept and not overwritten by the 1.0 on display.
    storeBeforeOpening(true, 0.8);
    const auto pane = openPane(false);
    EXPECT_TRUE(pane->matchSwitch().isChecked());
    EXPECT_DOUBLE_EQ(pane->preview().level(), 1.0);
    EXPECT_DOUBLE_EQ(pane->slider().level(), 1.0);
    EXPECT_FALSE(pane->slider().isEnabled());
    EXPECT_DOUBLE_EQ(pane->preview().pictureOpacity(), 0.55);

    // The pane must refresh itself from this click; it is not reopened before the checks below.
    pane->matchSwitch().click();

    EXPECT_FALSE(saved().glassMatchesMac);
    EXPECT_DOUBLE_EQ(pane->preview().level(), 0.8);
    EXPECT_DOUBLE_EQ(pane->slider().level(), 0.8);
    EXPECT_TRUE(pane->slider().isEnabled());
    EXPECT_DOUBLE_EQ(pane->preview().pictureOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(graphicsOpacity(pane->slider()), 1.0);
}

TEST(AppearancePaneLevels, theShownLevelFollowsReductionThenMatchingThenTheStoredLevel) {
    struct Case {
        const char* name;
        bool reduce;
        bool matches;
        double shown;
        bool enabled;
    };
    const Case cases[] = {
        {"reduced wins over matching", true, true, 1.0, false},
        {"reduced wins over a level", true, false, 1.0, false},
        {"matching shows Solid, as the window paints", false, true, 1.0, false},
        {"otherwise the stored level", false, false, 0.7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuzoviredSettings settings;
        settings.glassMatchesMac = c.matches;
        // The same stored level in all cases, so a result of 1.0 can only come from reduction or
        // matching, not from the level.
        settings.glassLevel = 0.7;
        EXPECT_DOUBLE_EQ(AppearancePane::shownLevel(settings, c.reduce), c.shown);
        EXPECT_EQ(AppearancePane::glassControlsEnabled(settings, c.reduce), c.enabled);
    }
}

TEST(GlassPreviewPill, itsTextIsDarkInTheLightSchemeAndWhiteInTheDarkAtEveryLevel) {
    struct Case {
        const char* name;
        ColorScheme scheme;
        double level;
        QColor text;
    };
    // Black at 80 percent opacity, so what is behind the text affects its contrast; this is why
    // the next test composites the fill before measuring.
    const QColor ink = QColor::fromRgbF(0, 0, 0, 0.8F);
    const Case cases[] = {
        {"light at 0.35", ColorScheme::light, 0.35, ink},
        {"light when clear", ColorScheme::light, 0, ink},
        {"dark when solid", ColorScheme::dark, 1.0, Qt::white},
        {"dark when clear", ColorScheme::dark, 0, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlassPreview::pillTextColor(c.scheme, c.level), c.text);
    }
}

TEST(GlassPreviewPill, isAsThinAsItsTextAllowsWithAHalfWhiteRimAtZeroAndOpaqueWithoutRimAtOne) {
    // At zero the fill is only as opaque as keeps the time legible over black and over white.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QColor fill = GlassPreview::pillFill(scheme, 0);
        EXPECT_LT(fill.alphaF(), 0.7);
        // Black and white are the two extremes of what can lie behind the pill.
        for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor ground = KitContrast::composited(fill, behind);
            EXPECT_GE(KitContrast::ratio(GlassPreview::pillTextColor(scheme, 0), ground),
                      KitContrast::kBodyText);
        }
    }
    // 0.9 × 0.88 + 0.12 = 0.912; at level 1 the same sum reaches 1.0, the opaque fill checked
    // below. The tolerance is a little more than one step of 8-bit alpha, 1/255.
    EXPECT_NEAR(GlassPreview::pillFill(ColorScheme::light, 0.9).alphaF(), 0.9 * 0.88 + 0.12, 0.005);
    EXPECT_NEAR(GlassPreview::pillRim(0).alphaF(), 0.5, 0.005);
    EXPECT_EQ(GlassPreview::pillFill(ColorScheme::light, 1), QColor(Qt::white));
    EXPECT_EQ(GlassPreview::pillFill(ColorScheme::dark, 1), QColor::fromRgbF(0.12F, 0.12F, 0.12F));
    EXPECT_EQ(GlassPreview::pillRim(1).alpha(), 0);
}

TEST(GlassSliderDrawn, anEmptyTrackStillShowsItsStartAndTheThumbSitsOnTheLevel) {
    struct Case {
        const char* name;
        double level;
        double filled;
        double thumb;
    };
    // The thumb's centre keeps 12 from either end of the 220 wide track, which leaves 196 of
    // travel: at a half it is 12 + 98 = 110. The filled part is the travel times the level, 98 at
    // a half, but never below 4, so something remains visible at 0.
    const Case cases[] = {
        {"clear", 0.0, 4.0, 12.0},
        {"half", 0.5, 98.0, 110.0},
        {"solid", 1.0, 196.0, 208.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(GlassSlider::filledWidth(220, c.level), c.filled);
        EXPECT_DOUBLE_EQ(GlassSlider::thumbCentre(220, c.level), c.thumb);
    }
}

// The thumb and its shadow (a point beyond its radius) at either end stay inside the area the
// track is drawn in, which is all the slider paints.
TEST(GlassSliderDrawn, theThumbAtClearOrSolidIsDrawnWhole) {
    struct Case {
        const char* name;
        double width;
        double level;
    };
    // Both ends are tried at two widths, so an inset that only fits a wide track would fail here.
    const Case cases[] = {
        {"clear in a wide track", 480, 0.0},
        {"solid in a wide track", 480, 1.0},
        {"clear in a narrow track", 60, 0.0},
        {"solid in a narrow track", 60, 1.0},
    };
    const double reach = GlassSlider::kThumbRadius + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double centre = GlassSlider::thumbCentre(c.width, c.level);
        // The left edge at one end and the right edge at the other are the tight cases, but both
        // bounds are checked each time, which also catches a thumb placed beyond the opposite end.
        EXPECT_GE(centre - reach, 0.0);
        EXPECT_LE(centre + reach, c.width);
    }
}

// The real applier on the kit's appearance service, with the desktop portal faked on a bus of its own.
class AppearanceApplying : public ::testing::Test {
  protected:
    // This body runs before the members are destroyed, so the service stops following while the
    // portal and its bus still exist.
    ~AppearanceApplying() override {
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::system);
        AppearanceService::instance().stopFollowingPortal();
    }
    // The caller must let the host go before the fixture ends, because it is given a pointer to
    // the defaults. Presenting the pane here is what lets paneOf find it.
    std::unique_ptr<SettingsWindowHost> openHost() {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = &defaults;
        deps.refreshGrants = [] {};
        auto host = std::make_unique<SettingsWindowHost>(std::move(deps));
        host->presentPane(SettingsPane::appearance);
        return host;
    }
    // Needs a host whose appearance pane has been presented, as openHost does; the result of the
    // cast is dereferenced at once.
    static AppearancePane& paneOf(const SettingsWindowHost& host) {
        return *qobject_cast<AppearancePane*>(host.window()->split().paneView(SettingsPane::appearance));
    }

    testing::TempDir folder;
    JsonUserDefaults defaults{folder / "defaults.json"};
    testing::FakeDesktopPortal portal;
};

TEST_F(AppearanceApplying, darkRecoloursEveryOpenWindowAtOnceAndSystemFollowsThePortal) {
    ASSERT_TRUE(portal.isRunning());
    // In the portal's color-scheme setting 1 means dark is preferred and 2 means light. The value
    // is an unsigned 32-bit number, hence 2U. It is set before following starts, so the first
    // answer is already light.
    portal.setValue(kAppearanceNamespace, kAppearanceColorScheme, QVariant::fromValue(2U));
    auto& service = AppearanceService::instance();
    service.followPortal(portal.clientBus());
    // The answer comes over the bus, so the event loop has to run before the scheme is known.
    ASSERT_TRUE(testing::waitUntil([&service] { return service.desktopScheme() == ColorScheme::light; }));
    const auto host = openHost();
    // Has no link to the settings window, so a change in its scheme must have come through the
    // service for the whole application.
    QLabel other(QStringLiteral("another window"));
    other.show();
    ASSERT_EQ(AppearanceService::scheme(&other), ColorScheme::light);

    paneOf(*host).thumbnail(RuzoviredAppearance::dark).click();
    EXPECT_EQ(AppearanceService::scheme(&other), ColorScheme::dark);
    EXPECT_EQ(AppearanceService::scheme(host->window()), ColorScheme::dark);

    // The portal still says light, so giving up dark must bring light back without a new message
    // from the desktop.
    paneOf(*host).thumbnail(RuzoviredAppearance::system).click();
    EXPECT_EQ(AppearanceService::scheme(&other), ColorScheme::light);
    // Now the desktop changes while the system choice is active, with no further click. The change
    // crosses the bus, so the check waits, unlike those after the clicks.
    portal.changeValue(kAppearanceNamespace, kAppearanceColorScheme, QVariant::fromValue(1U));
    EXPECT_TRUE(
        testing::waitUntil([&other] { return AppearanceService::scheme(&other) == ColorScheme::dark; }));
    // Following the desktop into dark must leave the stored choice at system; storing dark would
    // end the following at the next start.
    EXPECT_EQ(RuzoviredSettings::load(defaults).appearance, RuzoviredAppearance::system);
}

}  // namespace
}  // namespace ruzovired
