/*
 * Renders Settings panes to images, saves the pane pictures for a person to look at and checks a
 * few facts about the pixels. The pane pictures go through one helper that draws a view in both
 * schemes, while the live slider and the glass preview are drawn once and sampled at chosen
 * points. Fixed settings, account data and clock keep the content the same from run to run.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QtCore/QDir>
#include <QtWidgets/QSlider>

#include "app/kit/KitRendering.h"
#include "settings/panes/AccountPane.h"
#include "settings/panes/AppearancePane.h"
#include "settings/panes/GlassPreview.h"
#include "settings/panes/GlassSlider.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Noon UTC on 15 June 2025, used in place of the real clock so that texts that depend on the
// current time do not change between runs.
const AccountInfo::Instant kPicturesNow = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15} + 12h;

// Both schemes of one view, written for a look under "settings-snapshots/"; the two must differ.
void renderPanePictures(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
    // The path is relative, so the pictures land under the directory the test is run from.
    QDir().mkpath(QStringLiteral("settings-snapshots"));
    QImage light;
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage image = testing::snapshotImage(make, 560, scheme);
        ASSERT_FALSE(image.isNull());
        // The view is asked for at 560 wide and the image is 1120, two pixels for each unit of
        // width.
        EXPECT_EQ(image.width(), 1120);
        image.save(QStringLiteral("settings-snapshots/") + name +
                   (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
        // Light must come first in the loop: its image is kept here and compared when the dark one
        // arrives.
        if (scheme == ColorScheme::light) {
            light = image;
        } else {
            EXPECT_NE(image, light);
        }
    }
}

TEST(SettingsPanePictures, theAppearancePaneRendersWithAndWithoutReducedTransparency) {
    RuzoviredSettings settings;
    settings.appearance = RuzoviredAppearance::dark;
    settings.glassMatchesMac = false;
    settings.glassLevel = 0.555;
    RuzoviredSettingsStore store(settings);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "translucent");
        renderPanePictures(reduce ? "appearance-reduced" : "appearance", [&store, reduce] {
            return std::make_unique<AppearancePane>(store, AppearancePane::Inputs{reduce, {}});
        });
    }
}

TEST(SettingsPanePictures, theLiveAppearancePaneDrawsItsSliderControl) {
    RuzoviredSettings settings;
    settings.glassMatchesMac = false;
    settings.glassLevel = 0.25;
    RuzoviredSettingsStore store(settings);
    AppearancePane pane(store, AppearancePane::Inputs{});
    const QImage image = testing::liveImage(pane, QSize(560, pane.sizeHint().height()));
    QDir().mkpath(QStringLiteral("settings-snapshots"));
    image.save(QStringLiteral("settings-snapshots/appearance-live.png"));
    // Maps the control's corner into the pane's coordinates, which are then used directly as image
    // pixels. The check below keeps the scan inside the image.
    const QRect slider(pane.slider().control().mapTo(&pane, QPoint()), pane.slider().control().size());
    ASSERT_TRUE(image.rect().contains(slider));
    bool drawn = false;
    // Walks along the middle row of the control and stops at the first pixel that is not fully
    // transparent.
    for (int x = slider.left(); x <= slider.right() && !drawn; ++x) {
        drawn = image.pixelColor(x, slider.center().y()).alpha() > 0;
    }
    EXPECT_TRUE(drawn) << "the live slider paints its groove";
}

TEST(SettingsPanePictures, aDimmedSolidPreviewFadesAsOnePictureSoThePillStillHidesTheBar) {
    GlassPreview preview;
    AppearanceService::forceScheme(&preview, ColorScheme::light);
    preview.setLevel(1);
    preview.setDimmed(true);
    const QImage image = testing::liveImage(preview, QSize(300, 84));
    // Below the pill's text, once on the white bar and once beside it. The bar crosses the pill's
    // right end, whose round edge follows the width of the time: the point on the bar stays on the
    // middle of the bar, well inside that end.
    const QColor onTheBar = image.pixelColor(150 + 36, 42 + 6);
    // The image is 300 by 84, so 150 and 42 are its centre. If the bar and the pill faded
    // separately, the bar would show through the half-faded pill and the two points would differ.
    const QColor besideIt = image.pixelColor(150 + 10, 42 + 6);
    EXPECT_TRUE(testing::near(onTheBar, besideIt)) << onTheBar.name(QColor::HexArgb).toStdString() << " "
                                                   << besideIt.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(besideIt.alphaF(), 0.55, 0.02);
    // rgb() leaves the alpha out, so this checks that fading changed the opacity alone and the
    // pill is still white.
    EXPECT_EQ(besideIt.rgb(), QColor(Qt::white).rgb());
}

TEST(SettingsPanePictures, theAccountPaneRendersWithAndWithoutDates) {
    struct Case {
        const char* name;
        AccountInfo info;
    };
    const Case cases[] = {
        {"account-signed-out", AccountInfo{std::nullopt, std::nullopt, "ada-x1", std::nullopt, std::nullopt}},
        {"account-dated",
         AccountInfo{RuzoviredIdentity{"Anna Maria Lee", "anna@example.org", std::nullopt}, std::nullopt,
                     "Ada's laptop", std::chrono::sys_days{std::chrono::year{2025} / 3 / 3} + 12h,
                     kPicturesNow - 2h}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback holds its own copy of the account data, and the pane is made anew from it
        // for each scheme. In the dated case the last instant is two hours before the fixed noon,
        // thus 10:00 on the same day.
        renderPanePictures(c.name, [info = c.info] {
            AccountPane::Inputs inputs;
            inputs.readInfo = [info] { return info; };
            inputs.now = [] { return kPicturesNow; };
            return std::make_unique<AccountPane>(std::move(inputs));
        });
    }
}

}  // namespace
}  // namespace ruzovired
