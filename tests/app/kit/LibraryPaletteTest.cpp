/*
 * Checks the library palette's colours both as stored light and dark values and as pixels read
 * back from rendered widgets. For the drawn checks a small swatch widget goes through the snapshot
 * helper with a scheme forced on it, and one pixel of the result is compared. Another test builds
 * a small parent chain to show how a forced scheme is looked up, and changes the shared appearance
 * service on the way. The last one measures contrast twice, from resolved colours and from a
 * rendered loading skeleton.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QPainter>

#include "KitRendering.h"
#include "chrome/KitContrast.h"
#include "library/LibraryPalette.h"
#include "library/meetings/MeetingsSyncSkeleton.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

using testing::snapshotImage;

// A block filled with one palette colour, 40 × 20 pt.
class PaletteSwatch final : public QWidget {
  public:
    explicit PaletteSwatch(const AdaptiveColor& colour) : colour_(colour) {}
    // The pixel helper below samples the centre of a view this size, so a change here must move
    // its coordinates too.
    QSize sizeHint() const override { return {40, 20}; }

  protected:
    // Resolving during the paint matters: the scheme is forced on the view only after it has been
    // constructed, so a colour resolved in the constructor would miss it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_.resolved(this)); }

  private:
    AdaptiveColor colour_;
};

QColor swatchPixel(const AdaptiveColor& colour, ColorScheme scheme) {
    const auto image = snapshotImage([&] { return std::make_unique<PaletteSwatch>(colour); }, 40, scheme);
    // At two pixels a point the swatch is 80 × 40 pixels, which puts (40, 20) at its centre. A
    // failed render gives a null image, whose invalid colour equals none of the expected ones.
    return image.pixelColor(40, 20);
}

TEST(LibraryPaletteColours, DrawnPixelsMatchTheirSchemeValues) {
    struct Case {
        const char* name;
        const AdaptiveColor& colour;
        ColorScheme scheme;
        QColor pixel;
    };
    const std::vector<Case> cases = {
        {"base background, light", LibraryPalette::bgBase(), ColorScheme::light, QColor(246, 246, 247)},
        {"base background, dark", LibraryPalette::bgBase(), ColorScheme::dark, QColor(5, 12, 12)},
        {"risk ink, light", LibraryPalette::statusRiskInk(), ColorScheme::light, QColor(150, 64, 57)},
        {"risk ink, dark is the risk colour", LibraryPalette::statusRiskInk(), ColorScheme::dark,
         QColor(233, 102, 91)},
        {"accent, light", LibraryPalette::accent(), ColorScheme::light, QColor(230, 154, 36)},
        {"accent, dark", LibraryPalette::accent(), ColorScheme::dark, QColor(230, 154, 36)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No tolerance is needed, because a flat fill has no antialiased edge here and PNG is
        // lossless.
        EXPECT_EQ(swatchPixel(c.colour, c.scheme), c.pixel);
    }
}

TEST(LibraryPaletteColours, SharedAndDerivedValuesHoldInBothSchemes) {
    EXPECT_EQ(LibraryPalette::surfaceHover(), LibraryPalette::border());
    EXPECT_EQ(LibraryPalette::bgBase().light(), LibraryPalette::panelSurface().light());
    EXPECT_NE(LibraryPalette::bgBase().dark(), LibraryPalette::panelSurface().dark());
    EXPECT_EQ(LibraryPalette::riskQuiet().light(), LibraryPalette::riskQuiet().dark());
    EXPECT_NEAR(LibraryPalette::riskQuiet().light().alphaF(), 0.18, 0.001);
    // rgb() reports full opacity whatever the alpha, so this compares the colour channels alone.
    EXPECT_EQ(LibraryPalette::riskQuiet().light().rgb(), LibraryPalette::statusRisk().light().rgb());
    // The tolerance leaves room for alpha kept in eight bits: 0.85 × 255 is 216.75, and 217 / 255
    // is about 0.85098.
    EXPECT_NEAR(LibraryPalette::content().light().alphaF(), 0.85, 0.001);
    EXPECT_EQ(LibraryPalette::content().light().rgb() & 0xFFFFFF, 0U) << "black at an opacity";
}

TEST(LibraryPaletteColours, TheInnermostForcedSchemeWinsOverTheApplicationsAppearance) {
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QWidget(inner);
    auto& service = AppearanceService::instance();
    service.setApplicationAppearance(RuzoviredAppearance::dark);
    EXPECT_FALSE(LibraryPalette::drawsLight(leaf));
    // Forced two levels above the leaf, this still outranks the application's dark setting.
    AppearanceService::forceScheme(&outer, ColorScheme::light);
    EXPECT_TRUE(LibraryPalette::drawsLight(leaf));
    AppearanceService::forceScheme(inner, ColorScheme::dark);
    EXPECT_FALSE(LibraryPalette::drawsLight(leaf));
    EXPECT_TRUE(LibraryPalette::drawsLight(&outer));
    // The service outlives this test, so its appearance goes back to following the system; the
    // schemes forced on the two widgets stay in place.
    service.setApplicationAppearance(RuzoviredAppearance::system);
    EXPECT_FALSE(AppearanceService::isSnapshotRendering(leaf));
    EXPECT_FALSE(AppearanceService::glassBackdropIsBehind(leaf));
    AppearanceService::setGlassBackdropIsBehind(&outer, true);
    EXPECT_TRUE(AppearanceService::glassBackdropIsBehind(leaf));
}

// Shapes that hold the place of loading content are not text, but a person must see that something
// is there: 3:1 against each background they lie on, drawn as the meetings list draws them.
TEST(LibraryPaletteColours, PlaceholdersStandOutAtThreeToOneOnEveryBackgroundTheyLieOn) {
    struct Ground {
        const char* name;
        AdaptiveColor colour;
    };
    const std::vector<Ground> grounds = {
        {"the window", LibraryPalette::bgBase()},
        {"a Halo card", LibraryPalette::panelSurface()},
        {"a settings group", SettingsInk::adaptive(&SettingsInk::surface)},
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& ground : grounds) {
            SCOPED_TRACE(std::string(ground.name) + (scheme == ColorScheme::light ? ", light" : ", dark"));
            EXPECT_GE(KitContrast::ratio(LibraryPalette::placeholder().resolved(scheme),
                                         ground.colour.resolved(scheme)),
                      KitContrast::kLargeTextOrGlyph);
        }
        // The middle of the first row's tile (28 to 58 pt across, about 45 to 75 pt down) against
        // the margin beside it, at two pixels a point.
        const auto image =
            snapshotImage([] { return std::make_unique<MeetingsSyncSkeleton>(); }, 400, scheme);
        // Pixel row 120 is 60 pt, halfway between 45 and 75. Column 86 is 43 pt, halfway between
        // 28 and 58, and column 20 is 10 pt, left of the tile.
        const int middle = 120;
        EXPECT_GE(KitContrast::ratio(image.pixelColor(86, middle), image.pixelColor(20, middle)),
                  KitContrast::kLargeTextOrGlyph)
            << image.pixelColor(86, middle).name().toStdString() << " on "
            << image.pixelColor(20, middle).name().toStdString();
    }
}

}  // namespace
}  // namespace ruzovired
