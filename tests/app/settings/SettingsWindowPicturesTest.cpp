/*
 * Renders the settings window into an image without a display check and compares two pixels with
 * the colours of the scheme that was forced. The parameter picks the pane and the scheme, the host
 * builds the window over a throwaway defaults file, and the image is then saved under the name of
 * the case. The scheme has to be forced and posted events drained before rendering, so that the
 * picture shows the settled state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QtGui/QImage>

#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/kit/SettingsInk.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

struct SettingsPictureCase {
    const char* name;
    SettingsPane pane;
    ColorScheme scheme;
};

class SettingsWindowPictures : public ::testing::TestWithParam<SettingsPictureCase> {
  protected:
    testing::TempDir folder;
    JsonUserDefaults defaults{folder / "defaults.json"};
};

// The whole window drawn off screen at twice its size: sidebar on the sunken surface, detail on the
// base one, in the scheme asked for. The pictures stay in "settings-snapshots" to be looked at.
TEST_P(SettingsWindowPictures, theWholeWindowDrawsItsSurfacesAtItsFixedSize) {
    const SettingsPictureCase& picture = GetParam();
    SettingsWindowHost::Dependencies deps;
    deps.defaults = &defaults;
    auto state = std::make_shared<ScriptedLoginItem::State>();
    // The factory captures the shared state by value, so the state lives as long as the factory
    // does.
    deps.makeLoginItem = [state] { return std::make_unique<ScriptedLoginItem>(state); };
    SettingsWindowHost host(std::move(deps));
    host.presentPane(picture.pane);
    SettingsWindow& window = *host.window();
    AppearanceService::forceScheme(&window, picture.scheme);
    testing::drainPostedEvents();

    // The image holds device pixels: a window of 760 by 640 gives 1520 by 1280. With the ratio set
    // to 2, render() still paints in window coordinates and the result fills the whole image.
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window.render(&image);

    const SettingsInk ink{picture.scheme};
    EXPECT_EQ(image.size(), QSize(1520, 1280));
    // pixelColor() takes device pixels, so (8, 1270) is the window point (4, 635), five points
    // above the bottom edge and close to the left one. name() compares red, green and blue without
    // alpha.
    EXPECT_EQ(image.pixelColor(8, 1270).name(), ink.bgSunken().name()) << "the sidebar's foot";
    EXPECT_EQ(image.pixelColor(1500, 1270).name(), ink.bgBase().name()) << "the detail's foot";
    const auto out = std::filesystem::current_path() / "settings-snapshots";
    std::filesystem::create_directories(out);
    image.save(QString::fromStdString((out / (std::string(picture.name) + ".png")).string()));
}

INSTANTIATE_TEST_SUITE_P(
    Panes, SettingsWindowPictures,
    ::testing::Values(
        SettingsPictureCase{"notifications_light", SettingsPane::notifications, ColorScheme::light},
        SettingsPictureCase{"notifications_dark", SettingsPane::notifications, ColorScheme::dark},
        SettingsPictureCase{"meetings_light", SettingsPane::meetings, ColorScheme::light},
        SettingsPictureCase{"meetings_dark", SettingsPane::meetings, ColorScheme::dark}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
