#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtGui/QImage>

#include "launch/ApplicationIdentity.h"

namespace ruzovired {
namespace {

// Task lists draw 16 to 48 pixels, switchers larger: each size is drawn from the mark, none left
// empty for the window manager to fill with a generic picture.
TEST(ApplicationIcon, isTheMarkDrawnAtEverySizeTaskListsAskFor) {
    const QIcon icon = ApplicationIdentity::icon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 24, 32, 48, 128}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        const QImage drawn = icon.pixmap(size, size).toImage();
        EXPECT_NE(drawn.pixelColor(size / 2, size / 8).alpha(), 0) << "the mark's dark square at " << size;
        EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "the rounded corner stays clear at " << size;
    }
}

}  // namespace
}  // namespace ruzovired
