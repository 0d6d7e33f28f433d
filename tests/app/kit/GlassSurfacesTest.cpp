/*
 * Checks how the stored glass look, the reduce-transparency override and the appearance together
 * decide the opacity, colour and outline of platters, backdrops and windows. The fixture gives a
 * test its own preferences file and the light appearance; storeLook then writes the look, and the
 * surface is either asked for its numbers or painted and sampled. Preference writes reach a
 * surface through posted events, which must be drained before looking, while displayOptionsChanged
 * takes effect at once. Live images hold one pixel a point and snapshots two, so the centre of a
 * 120 by 80 card is pixel 60, 40 in the first and 120, 80 in the second.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "KitRendering.h"
#include "chrome/KitContrast.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "halo/glass/GlassAppearance.h"
#include "halo/glass/GlassWindowFollower.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"
#include "settings/RuzoviredSettings.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

using testing::composited;
using testing::drainPostedEvents;
using testing::liveImage;
using testing::near;
using testing::snapshotImage;
using testing::TempDir;

// The standard preferences in a real file under a temporary configuration folder, and no
// reduce-transparency override or compositor probe, for each test.
class GlassSurfaces : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder has to be in place before the defaults are asked for, so that they belong to
        // this test's directory.
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        GlassAppearance::setStandardDefaults(nullptr);
        defaults = GlassAppearance::standardDefaults();
        HaloMaterial::setReduceTransparencyOverride(std::nullopt);
        HaloMaterial::setCompositorAbsentProbe(nullptr);
        // The expected pixel colours in this fixture are those of the light panel, so the
        // appearance may not depend on the desktop running the tests.
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::light);
    }
    void TearDown() override {
        HaloMaterial::setReduceTransparencyOverride(std::nullopt);
        GlassAppearance::setStandardDefaults(nullptr);
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::system);
    }
    void storeLook(bool matching, double level) {
        // Two separate writes, so a surface already listening can be told of both; tests that
        // count changes drain the events before they start counting.
        defaults->setBool(std::string(rawValue(RuzoviredSettings::Key::glassMatchesMac)), matching);
        defaults->setDouble(std::string(rawValue(RuzoviredSettings::Key::glassLevel)), level);
    }
    static std::unique_ptr<HaloPlatter> platter(std::optional<AdaptiveColor> tint = {},
                                                std::optional<bool> reduce = {}) {
        // The content fixes the card at 80 points high and at least 120 wide, the sizes that the
        // sampled pixel positions rely on. An absent reduce value leaves the decision to the
        // override.
        auto content = std::make_unique<QWidget>();
        content->setFixedHeight(80);
        content->setMinimumWidth(120);
        return std::make_unique<HaloPlatter>(std::move(content), HaloPlatter::kCardRadius, tint, reduce);
    }

    // Declared before the preferences, so it is destroyed after the fixture has let go of them.
    TempDir config;
    std::shared_ptr<UserDefaults> defaults;
};

const QColor kLightPanel(246, 246, 247);

TEST_F(GlassSurfaces, ReducedTransparencyGivesTheOpaqueSolidPlatterWithTheStrongOutline) {
    storeLook(false, 0.3);
    HaloMaterial::setReduceTransparencyOverride(true);
    auto solid = platter();
    EXPECT_EQ(solid->kind(), HaloPlatter::Kind::solid);
    const auto image = liveImage(*solid, QSize(120, 80));
    EXPECT_EQ(image.pixelColor(60, 40), kLightPanel);
    EXPECT_EQ(image.pixelColor(60, 40).alpha(), 255);
    // The override still says reduce here; the explicit false passed to the platter outranks it.
    EXPECT_EQ(platter({}, false)->kind(), HaloPlatter::Kind::vibrancy) << "a caller's value wins";
    // The strong outline (black at 0.16, its inner half) on the top edge of a snapshot.
    const auto snapshot = snapshotImage([] { return platter(); }, 120);
    // Black at 0.16 takes the panel's 246 down to about 207, while the ordinary hairline at 0.1
    // would leave about 221, so a tolerance of 3 still tells the two outlines apart.
    EXPECT_TRUE(near(snapshot.pixelColor(120, 0), composited(QColor(0, 0, 0), 0.16, kLightPanel), 3))
        << snapshot.pixelColor(120, 0).name().toStdString();
}

TEST_F(GlassSurfaces, SnapshotsDrawTheOpaqueVibrancyPlatterWithAHairlineWhateverIsStored) {
    // A level of 1.0 gives a solid look on screen, which makes it a good value for showing that a
    // snapshot does not take up the stored look.
    storeLook(false, 1.0);
    const auto image = snapshotImage([] { return platter(); }, 120);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(120, 80), kLightPanel) << "opaque panel colour";
    // The hairline (black at 0.1, its inner half) on the top edge, on the panel colour.
    EXPECT_TRUE(near(image.pixelColor(120, 0), composited(QColor(0, 0, 0), 0.1, kLightPanel), 3))
        << image.pixelColor(120, 0).name().toStdString();
}

TEST_F(GlassSurfaces, ATintedLookLetsThePanelColourThroughByItsLevel) {
    struct Case {
        const char* name;
        bool matching;
        double level;
        int alpha;
    };
    // Below 0.89 the light panel would let a desktop behind show through its text: the thinner
    // looks are raised to that.
    const std::vector<Case> cases = {
        {"tinted 0.9", false, 0.9, 244},
        {"tinted 0.5, raised", false, 0.5, 227},
        {"clear, raised", false, 0.1, 227},
        {"matching the desktop", true, 0.5, 237},
    };
    // A tinted look weighs 0.55 plus 0.45 times its level. Level 0.9 gives 0.955, or 244 of 255,
    // and stands as it is; level 0.5 gives 0.775, is raised to 0.89 and so reads 227. The matching
    // look weighs 0.93, which is 237.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeLook(c.matching, c.level);
        auto translucent = platter();
        EXPECT_EQ(translucent->kind(), HaloPlatter::Kind::vibrancy);
        EXPECT_EQ(liveImage(*translucent, QSize(120, 80)).pixelColor(60, 40).alpha(), c.alpha);
    }
}

// No blur exists here: whatever window lies behind the Halo or a translucent window shows through
// their text as it is. Each surface, at the opacity its look gives it, is laid over black and over
// white, and each ink drawn on it must keep its contrast on both.
TEST_F(GlassSurfaces, EveryTranslucentLookKeepsItsTextAndGlyphsLegibleOverBlackAndOverWhite) {
    namespace P = LibraryPalette;
    using KitContrast::kBodyText;
    using KitContrast::kLargeTextOrGlyph;
    struct Pair {
        const char* ink;
        AdaptiveColor colour;
        double needed;
    };
    const std::vector<Pair> haloPairs = {
        {"the clock and titles", P::content(), kBodyText},
        {"the status line and the pause glyph", P::contentMuted(), kBodyText},
        {"a warning's line", P::statusWarnInk(), kBodyText},
        {"notes and shortcuts", P::contentFaint(), kBodyText},
        {"the level bars", P::content(), kLargeTextOrGlyph},
        {"a switched-off control's title", P::contentDisabled(), kLargeTextOrGlyph},
    };
    // The windows are held to the Halo's inks as well as their own, since these three settings
    // inks are added to a copy of the first list.
    std::vector<Pair> windowPairs = haloPairs;
    windowPairs.push_back({"settings text", SettingsInk::adaptive(&SettingsInk::content), kBodyText});
    windowPairs.push_back({"settings details", SettingsInk::adaptive(&SettingsInk::contentMuted), kBodyText});
    windowPairs.push_back(
        {"settings headings", SettingsInk::adaptive(&SettingsInk::contentFaint), kBodyText});
    struct Look {
        const char* name;
        bool matching;
        double level;
    };
    const std::vector<Look> looks = {
        {"clear", false, 0}, {"tinted 0.2", false, 0.2}, {"tinted 0.6", false, 0.6}, {"matching", true, 0.5}};
    // The opacity multiplies whatever alpha the surface colour already has, and the result is laid
    // over the backdrop before measuring, because a contrast ratio needs an opaque ground. Black
    // and white are the two extremes a desktop can put behind it.
    const auto expectLegible = [](const AdaptiveColor& surface, double opacity,
                                  const std::vector<Pair>& pairs, ColorScheme scheme) {
        QColor laid = surface.resolved(scheme);
        laid.setAlphaF(static_cast<float>(laid.alphaF() * opacity));
        for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
            const QColor ground = KitContrast::composited(laid, behind);
            for (const auto& pair : pairs) {
                EXPECT_GE(KitContrast::ratio(pair.colour.resolved(scheme), ground), pair.needed)
                    << pair.ink << " over " << behind.name().toStdString() << " at opacity " << opacity;
            }
        }
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The appearance is set before the surfaces are built, because the opacity needed for
        // legible text depends on the panel colour of the scheme in force.
        AppearanceService::instance().setApplicationAppearance(
            scheme == ColorScheme::light ? RuzoviredAppearance::light : RuzoviredAppearance::dark);
        for (const auto& look : looks) {
            SCOPED_TRACE(std::string(scheme == ColorScheme::light ? "light, " : "dark, ") + look.name);
            storeLook(look.matching, look.level);
            auto card = platter();
            expectLegible(P::panelSurface(), card->surfaceOpacity(), haloPairs, scheme);
            for (const auto& surface : {SettingsInk::adaptive(&SettingsInk::bgBase),
                                        SettingsInk::adaptive(&SettingsInk::bgSunken), P::bgBase()}) {
                // The backdrop is given no look of its own, so it takes the stored one. With the
                // matching look an opaque surface has opacity 1, and the inks are then simply
                // measured on the full colour.
                OrvikGlassBackdrop backdrop(surface, OrvikGlassBackdrop::Base::opaqueSurface);
                expectLegible(surface, backdrop.layers().surfaceOpacity, windowPairs, scheme);
            }
        }
    }
    // Where the look is already denser than legibility asks, it stays as it is.
    AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::dark);
    storeLook(true, 0.5);
    // The matching look's own 0.93 comes back exactly, so the legibility rule raises a thin look
    // and does not replace a dense one.
    EXPECT_DOUBLE_EQ(platter()->surfaceOpacity(), 0.93);
}

TEST_F(GlassSurfaces, ATintWashesTheCardAndBordersItInside) {
    const auto risk = LibraryPalette::statusRisk();
    const auto image = snapshotImage([&] { return platter(risk); }, 120);
    const QColor tint = risk.light();
    // The tolerance of 1 also catches a wash laid twice, which would cover 1 - 0.84 * 0.84, or
    // about 0.29 of the panel instead of 0.16.
    EXPECT_TRUE(near(image.pixelColor(120, 80), composited(tint, 0.16, kLightPanel), 1))
        << image.pixelColor(120, 80).name().toStdString();
    // Half a point inside the left edge (inside the hairline), mid-height: the 0.6 border over the wash.
    const QColor washed = composited(tint, 0.16, kLightPanel);
    EXPECT_TRUE(near(image.pixelColor(1, 80), composited(tint, 0.6, washed), 2))
        << image.pixelColor(1, 80).name().toStdString() << " "
        << composited(tint, 0.6, washed).name().toStdString();
}

TEST_F(GlassSurfaces, APlatterFollowsLookChangesButNotOtherPreferences) {
    storeLook(false, 0.5);
    auto shown = platter();
    // Whatever the two writes of storeLook have posted is delivered now, so it cannot be mistaken
    // for a reaction to the unrelated keys.
    drainPostedEvents();
    for (int i = 0; i < 100; ++i) {
        defaults->setInteger("ai.brenvale.ruzovired.unrelated", i);
    }
    drainPostedEvents();
    EXPECT_EQ(shown->inputs().changeCount(), 0) << "100 writes of other keys repaint nothing";
    // Level 0.97 already counts as solid, while 0.9 in the table further up is still translucent,
    // so this one write changes the kind as well as the count.
    defaults->setDouble(std::string(rawValue(RuzoviredSettings::Key::glassLevel)), 0.97);
    drainPostedEvents();
    EXPECT_EQ(shown->inputs().changeCount(), 1);
    EXPECT_EQ(shown->kind(), HaloPlatter::Kind::solid);
    HaloMaterial::setReduceTransparencyOverride(true);
    // The count is checked with no draining in between, so this call has to reach the platter
    // directly. It counts as a change even though the platter was solid already.
    HaloMaterial::displayOptionsChanged();
    EXPECT_EQ(shown->inputs().changeCount(), 2);
}

// On screen a platter keeps its drawing between repaints: every change of what it looks like must
// draw it afresh, and a repaint of one corner must show there what a whole repaint shows.
TEST_F(GlassSurfaces, ALivePlatterDrawsAfreshOnEachChangeOfItsLookAndACornerRepaintMatchesTheWhole) {
    storeLook(false, 0.5);
    auto shown = platter();
    QImage previous = liveImage(*shown, QSize(120, 80));
    struct Case {
        const char* name;
        std::function<void()> change;
        QSize size;
    };
    // The cases build on one another and their order matters: the tint is still there when the
    // appearance turns dark and when the look turns solid, and only the last case takes it off.
    // Each image is compared with the one just before it, so a drawing kept by mistake shows up at
    // the step that should have replaced it.
    const std::vector<Case> cases = {
        {"a tint", [&] { shown->setTint(LibraryPalette::statusRisk()); }, QSize(120, 80)},
        {"the dark appearance",
         [] { AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::dark); },
         QSize(120, 80)},
        {"the solid look",
         [&] {
             defaults->setDouble(std::string(rawValue(RuzoviredSettings::Key::glassLevel)), 0.97);
             // The new level arrives through a posted event; without draining, the next image
             // could still show the old look.
             drainPostedEvents();
         },
         QSize(120, 80)},
        {"no tint", [&] { shown->setTint(std::nullopt); }, QSize(120, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const QImage image = liveImage(*shown, c.size);
        EXPECT_NE(image.pixelColor(60, 40), previous.pixelColor(60, 40));
        previous = image;
    }
    const QImage wider = liveImage(*shown, QSize(200, 80));
    EXPECT_EQ(wider.pixelColor(160, 40), wider.pixelColor(60, 40)) << "a wider card is drawn to its new edge";
    // Column 119 was the right edge of the 120 wide card and 199 is that of the 200 wide one, so
    // both pixels lie on the outline.
    EXPECT_EQ(wider.pixelColor(199, 40), previous.pixelColor(119, 40)) << "the outline moved with the edge";

    // The parts are the top left corner, the bottom right corner (170 + 30 reaches the width of
    // 200, 50 + 30 the height of 80) and a piece of the middle that touches no edge.
    for (const QRect& part : {QRect(0, 0, 30, 30), QRect(170, 50, 30, 30), QRect(60, 20, 40, 40)}) {
        SCOPED_TRACE(part.x());
        shown->show();
        QImage repainted(wider.size(), QImage::Format_ARGB32);
        repainted.fill(Qt::transparent);
        {
            QPainter painter(&repainted);
            // The region's top left is also the target offset, so the part lands at its own
            // position and can be compared with the whole image at the same coordinates. Leaving
            // out the window background keeps the rest transparent.
            shown->render(&painter, part.topLeft(), QRegion(part), QWidget::DrawChildren);
        }
        shown->hide();
        int differing = 0;
        // The bounds are inclusive because the right and bottom of a QRect are its last pixels:
        // 170 with a width of 30 ends at 199.
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                differing += repainted.pixel(x, y) != wider.pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(GlassSurfaces, TheBackdropWeighsItsSurfaceByLookAndReduce) {
    using Base = OrvikGlassBackdrop::Base;
    using Layers = OrvikGlassBackdrop::Layers;
    struct Case {
        const char* name;
        Base base;
        std::optional<GlassRendering> look;
        std::optional<bool> reduce;
        Layers layers;
    };
    // Look and reduce are passed in, so the stored preferences play no part in these rows. Level
    // 0.9 weighs 0.955 and stays above the 0.93 this surface needs, while level 0.5 would weigh
    // 0.775 and is raised.
    const std::vector<Case> cases = {
        {"tinted 0.9", Base::opaqueSurface, GlassRendering::tinted(0.9), false, {true, 0.55 + 0.45 * 0.9}},
        // The light base colour needs 0.93 for its text to read over any desktop.
        {"tinted 0.5, raised", Base::opaqueSurface, GlassRendering::tinted(0.5), false, {true, 0.93}},
        {"clear, raised", Base::opaqueSurface, GlassRendering::clear(), false, {true, 0.93}},
        {"solid", Base::materialOnly, GlassRendering::solid(), false, {false, 1}},
        {"clear, reduced", Base::opaqueSurface, GlassRendering::clear(), true, {false, 1}},
        {"matching, reduced, material only",
         Base::materialOnly,
         GlassRendering::systemDefault(),
         true,
         {true, 0}},
        {"matching, opaque surface", Base::opaqueSurface, GlassRendering::systemDefault(), false, {false, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrvikGlassBackdrop backdrop(LibraryPalette::bgBase(), c.base, c.look, c.reduce);
        EXPECT_EQ(backdrop.layers(), c.layers);
    }
    storeLook(false, 0.9);
    // With neither look nor reduce given, the backdrop reads the stored look instead.
    OrvikGlassBackdrop following(LibraryPalette::bgBase(), Base::opaqueSurface);
    EXPECT_EQ(following.layers(), (Layers{true, 0.55 + 0.45 * 0.9}));
    // The same backdrop answers differently once it is marked for a snapshot, and its answer
    // equals the matching row with an opaque surface in the table above.
    AppearanceService::setSnapshotRendering(&following, true);
    EXPECT_EQ(following.layers(), (Layers{false, 1})) << "snapshots see the matching look";
}

TEST_F(GlassSurfaces, TheFollowerKeepsTheWindowOpaqueExactlyWhereTheTableSays) {
    struct Case {
        const char* name;
        bool matching;
        double level;
        bool opaqueWithoutReduce;
    };
    const std::vector<Case> cases = {
        {"tinted", false, 0.5, false},
        {"clear", false, 0.05, false},
        {"system default", true, 0.5, true},
        {"solid", false, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeLook(c.matching, c.level);
        // An explicit false pins the answer, so only the look decides in the first check.
        HaloMaterial::setReduceTransparencyOverride(false);
        QWidget window;
        GlassWindowFollower follower(&window);
        // The attribute is expected for opaque looks too: whether the window is filled is tracked
        // apart from it, which lets one window go opaque and back while it lives.
        EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(GlassWindowFollower::isOpaque(window), c.opaqueWithoutReduce);
        HaloMaterial::setReduceTransparencyOverride(true);
        HaloMaterial::displayOptionsChanged();
        EXPECT_TRUE(GlassWindowFollower::isOpaque(window));
        HaloMaterial::setReduceTransparencyOverride(false);
        HaloMaterial::displayOptionsChanged();
        // Ending the reduction must bring back the state the look asks for, so being forced opaque
        // leaves no trace.
        EXPECT_EQ(GlassWindowFollower::isOpaque(window), c.opaqueWithoutReduce);
    }
}

// A hairline of translucent ink drawn straight on the window, as the Settings window's divider is.
class GlassTestHairline final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // An alpha of 26 is about a tenth of 255. Over nothing the pixel keeps that alpha; over an
    // opaque fill it ends up at 255, and this difference is what the next test measures.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 26)); }
};

TEST_F(GlassSurfaces, AnOpaqueWindowFillsUnderTranslucentInkWhereATranslucentOneLeavesItSeeThrough) {
    struct Case {
        const char* name;
        bool reduce;
        int alpha;
    };
    const std::vector<Case> cases = {
        {"without a compositor", true, 255},
        {"over a compositor, tinted", false, 26},
    };
    storeLook(false, 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloMaterial::setReduceTransparencyOverride(c.reduce);
        QWidget window;
        window.resize(20, 20);
        auto* hairline = new GlassTestHairline(&window);
        hairline->setGeometry(10, 0, 1, 20);
        GlassWindowFollower follower(&window);
        const QImage image = window.grab().toImage();
        // The grab may hold more than one pixel a point, so the position is scaled: at a ratio of
        // 2 the image is 40 wide and column 10 becomes 20, still on the hairline.
        const QColor under = image.pixelColor(10 * image.width() / 20, 10 * image.height() / 20);
        EXPECT_EQ(under.alpha(), c.alpha);
        if (c.reduce)
            EXPECT_GT(under.lightness(), 128) << "the window's colour shows through the ink, not black";
    }
}

TEST_F(GlassSurfaces, AFollowerWhoseWindowIsGoneDoesNothingWhileTheOthersStillFollow) {
    storeLook(false, 0.5);
    auto gone = std::make_unique<QWidget>();
    GlassWindowFollower goneFollower(gone.get());
    QWidget shown;
    GlassWindowFollower shownFollower(&shown);
    // The follower outlives its window from here on, and the announcements below are sent while it
    // is still in existence.
    gone.reset();

    HaloMaterial::setReduceTransparencyOverride(true);
    HaloMaterial::displayOptionsChanged();
    drainPostedEvents();
    EXPECT_TRUE(GlassWindowFollower::isOpaque(shown)) << "reduced transparency reaches the living window";

    HaloMaterial::setReduceTransparencyOverride(false);
    HaloMaterial::displayOptionsChanged();
    // The reduction is lifted first, since it would keep the window opaque whatever level is
    // stored.
    storeLook(false, 0.2);
    drainPostedEvents();
    EXPECT_FALSE(GlassWindowFollower::isOpaque(shown)) << "a tinted look makes it transparent again";
    storeLook(false, 1.0);
    drainPostedEvents();
    EXPECT_TRUE(GlassWindowFollower::isOpaque(shown)) << "and a solid one opaque";
}

}  // namespace
}  // namespace ruzovired
