/*
 * Draws the update views off screen through the snapshot code and checks the size and a background
 * pixel of the pictures, and reads fonts, colours and text straight from the labels of a live
 * view. The rendering tests hand over a factory, and the snapshot code builds the widget from it.
 * Pictures are compared by measure and not with stored images, so a new layout passes as long as
 * width, relative height and backdrop hold.
 */
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <memory>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryPalette.h"
#include "snapshot/Snapshot.h"
#include "updates/ClientTooOldView.h"
#include "updates/UpdateCopy.h"
#include "updates/UpdateWindow.h"

namespace ruzovired {
namespace {

QImage updatesRendered(std::function<std::unique_ptr<QWidget>()> make, double width) {
    const auto bytes = Snapshot::pngData(Snapshot::Surface{"updates", std::move(make), width, {}, {}});
    // Missing snapshot data becomes a null image, which the callers assert on before they read
    // sizes or pixels.
    return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

TEST(UpdateWindowsRendering, TheClientTooOldViewIs400PointsWideInEachState) {
    struct Case {
        const char* name;
        bool checking;
        bool opened;
    };
    const std::vector<Case> tooOldStates = {
        {"idle", false, false}, {"checking", true, false}, {"opened", false, true}};
    int idleHeight = 0;
    // The idle row has to stay first, because its height is what the other two are measured
    // against. Placed later, the comparison would run against 0 and pass for any picture.
    for (const auto& c : tooOldStates) {
        SCOPED_TRACE(c.name);
        const QImage image = updatesRendered(
            [&c] {
                auto view = std::make_unique<ClientTooOldView>(4100, [] {});
                view->setStatus(c.checking, c.opened);
                return view;
            },
            ClientTooOldView::kWidth);
        ASSERT_FALSE(image.isNull());
        // The picture has two pixels to the point.
        EXPECT_EQ(image.width(), 2 * ClientTooOldView::kWidth);
        if (!c.checking && !c.opened) {
            idleHeight = image.height();
        } else {
            EXPECT_GT(image.height(), idleHeight) << "the status line takes room";
        }
        EXPECT_EQ(image.pixelColor(4, 4).rgb(), LibraryPalette::bgBase().light().rgb())
            << "the glass backdrop fills it";
    }
}

TEST(UpdateWindowsRendering, TheClientTooOldTextsUseTheirSizesAndColours) {
    ClientTooOldView view(std::nullopt, [] {});
    const auto labels = view.findChildren<PaletteLabel*>();
    // The labels are told apart by their place in the child order, so adding or reordering labels
    // in the view shifts these indexes.
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->font(), KitFonts::font(15.04, KitFonts::Weight::semibold));
    EXPECT_EQ(labels[0]->colour(), LibraryPalette::content());
    EXPECT_EQ(labels[1]->font(), KitFonts::font(11.76));
    EXPECT_EQ(labels[1]->colour(), LibraryPalette::contentMuted());
    EXPECT_EQ(labels[1]->text().toStdString().find("build "), std::string::npos) << "no build is named";
    // The pointers were taken before this call, so the third label must be recoloured in place and
    // not replaced.
    view.setStatus(false, true);
    EXPECT_EQ(labels[2]->colour(), LibraryPalette::content());
}

TEST(UpdateWindowsRendering, TheSoftwareUpdateWindowRendersWithAndWithoutAnOffer) {
    const std::vector<UpdateWindowContent> updateContents = {
        {{UpdateCopy::available("0.5.0", "4100", "0.4.2 (4002)")}, true},
        {{UpdateCopy::available("0.5.0", "4100", "0.4.2 (4002)"),
          std::string(UpdateCopy::cannotUpdateItself)},
         false},
    };
    for (const auto& content : updateContents) {
        const QImage image = updatesRendered(
            [&content] { return std::make_unique<UpdateWindow>(content, UpdateWindowActions{}); },
            UpdateWindow::kWidth);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 2 * UpdateWindow::kWidth);
    }
}

}  // namespace
}  // namespace ruzovired
