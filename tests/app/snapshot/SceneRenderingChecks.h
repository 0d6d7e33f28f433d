#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/snapshot/SceneTextAudit.h"
#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

// What the catalogue shows cut on purpose. Commands that ask for more before they act end in an
// ellipsis, as do the states still in progress; a meeting's title longer than its row is cut by its
// view. Overlapping faces cover each other's edges.
inline const testing::DesignedCuts& scenesCutByDesign() {
    static const testing::DesignedCuts cuts{
        {
            "Allow\u2026",
            "Change\u2026",
            "Choose\u2026",
            "Deal or account\u2026",
            "Delete 3 recordings\u2026",
            "Delete older than\u2026",
            "Delete recordings older than\u2026",
            "Delete\u2026",
            "Discard\u2026",
            "Export audio\u2026",
            "Finish sign-in in your browser\u2026",
            "Meetings\u2026",
            "Open Meetings\u2026",
            "Open Orvik\u2026",
            "Pairing this computer with Orvik Field Sales\u2026",
            "Processing\u2026",
            "Retrying\u2026",
            "Syncing your meetings\u2026",
            "Discovery with the clinical rollout team on\u2026",
            "Discovery with the clinical rollout team \u2026",
            "Discovery with the clinical rollout team\u2026",
        },
        {"MN", "BO", "CM", "+9"},
    };
    return cuts;
}

// The whole application drawn in the dark appearance while it lives, as the snapshot mode's
// "--halo-appearance dark" draws the Halo's scenes; the appearance before is put back after.
class DarkAppearanceForScenes {
  public:
    DarkAppearanceForScenes() : previous_(AppearanceService::instance().applicationAppearance()) {
        AppearanceService::instance().setApplicationAppearance(RuzoviredAppearance::dark);
    }
    ~DarkAppearanceForScenes() { AppearanceService::instance().setApplicationAppearance(previous_); }
    DarkAppearanceForScenes(const DarkAppearanceForScenes&) = delete;
    DarkAppearanceForScenes& operator=(const DarkAppearanceForScenes&) = delete;

  private:
    RuzoviredAppearance previous_;
};

// Renders every scene twice: each must make an image twice its width with an even height, and the
// two renderings must be the same bytes. The first rendering's text must fit where it is painted,
// uncut and unelided, in glyphs the bundled fonts have, and its text and glyphs must stand out from
// what is behind them in the picture, as must the outlines of its controls; a switched-off control
// must stay legible and look dimmer than switched on. A fault names the surface and the text.
inline void expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(
    const std::vector<Snapshot::Surface>& scenes) {
    for (const auto& scene : scenes) {
        testing::PaintedReadables readables;
        std::optional<testing::ScenePainting> twin;
        const auto first = Snapshot::pngData(scene, [&](QWidget& view) {
            readables = testing::paintedReadables(view);
            twin = testing::enabledTwin(view, Snapshot::kDevicePixelRatio,
                                        LibraryPalette::bgBase().resolved(&view));
        });
        const auto second = Snapshot::pngData(scene);
        ASSERT_TRUE(first.has_value()) << scene.name;
        ASSERT_TRUE(second.has_value()) << scene.name;
        EXPECT_EQ(*first, *second) << scene.name << ": the bytes differ between two renderings";
        const QImage image = QImage::fromData(*first, "png");
        auto faults = testing::textFaults(scene.name, readables, scenesCutByDesign());
        const auto contrast =
            testing::contrastFaults(scene.name, readables, image, Snapshot::kDevicePixelRatio);
        faults.insert(faults.end(), contrast.begin(), contrast.end());
        const auto controls = testing::controlFaults(scene.name, testing::ScenePainting{readables, image},
                                                     twin, Snapshot::kDevicePixelRatio);
        faults.insert(faults.end(), controls.begin(), controls.end());
        EXPECT_EQ(image.width(), static_cast<int>(scene.pngWidth * 2)) << scene.name;
        EXPECT_EQ(image.height() % 2, 0) << scene.name;
        for (const auto& fault : faults) {
            ADD_FAILURE() << fault;
        }
    }
}

}  // namespace ruzovired
