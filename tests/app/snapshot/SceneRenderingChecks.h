#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <QtGui/QImage>

#include "Snapshot.h"

namespace ruzovired {

// Renders every scene twice: each must make an image twice its width with an even height, and the
// two renderings must be the same bytes.
inline void expectScenesRenderTwiceTheirWidthIdentically(const std::vector<Snapshot::Surface>& scenes) {
    for (const auto& scene : scenes) {
        const auto first = Snapshot::pngData(scene);
        const auto second = Snapshot::pngData(scene);
        ASSERT_TRUE(first.has_value()) << scene.name;
        ASSERT_TRUE(second.has_value()) << scene.name;
        EXPECT_EQ(*first, *second) << scene.name << ": the bytes differ between two renderings";
        const QImage image = QImage::fromData(*first, "png");
        EXPECT_EQ(image.width(), static_cast<int>(scene.pngWidth * 2)) << scene.name;
        EXPECT_EQ(image.height() % 2, 0) << scene.name;
    }
}

}  // namespace ruzovired
