/*
 * Checks the sample menu bar labels and the widget that draws them. The scenes' texts and states
 * are compared first, then each scene is rendered in both colour schemes and its pixels are
 * scanned for centring. The remaining tests work on a live MenuBarStatusLabel: one resizes it to
 * see when the title is elided, the other finds it inside a scene's view and expects the title
 * whole.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QtGui/QImage>

#include "app/cards/CardRendering.h"
#include "library/LibraryPalette.h"
#include "menubar/MenuBarLabelScenes.h"
#include "menubar/MenuBarStatusLabel.h"

namespace ruzovired::testing {
namespace {

TEST(MenuBarLabelScenes, TheLabelsFollowTheStatusItemsOwnRules) {
    struct Case {
        const char* name;
        StatusItemLabel label;
        MenuBarState state;
        std::string text;
    };
    const std::vector<Case> cases{
        {"a meeting 50 s ahead counts down", MenuBarLabelScenes::premeetingLabel(), MenuBarState::armed,
         "Lindqvist Food \u2014 pricing review \u2022 in 50s"},
        {"an automatic stop offers its undo", MenuBarLabelScenes::autoStopLabel(), MenuBarState::idle,
         "Stopped \u00b7 Undo 7s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label.state, c.state) << c.name;
        // Must be an ASSERT, since the next lines dereference the optional.
        ASSERT_TRUE(c.label.upcoming.has_value()) << c.name;
        EXPECT_EQ(c.label.upcoming->text(), c.text) << c.name;
        EXPECT_TRUE(c.label.upcoming->ticksEverySecond) << c.name;
    }
}

TEST(MenuBarLabelScenes, EachSceneDrawsItsLabelCentredInA320PointRow) {
    for (const auto& surface : MenuBarLabelScenes::surfaces()) {
        EXPECT_EQ(surface.pngWidth, 320) << surface.name;
        EXPECT_EQ(
            surface.modelLines,
            (std::vector<std::string>{"surface kind: the status item's hosted label (StatusItemController)",
                                      "ticks every second: true"}))
            << surface.name;
        EXPECT_TRUE(surface.controlTitles.empty()) << surface.name;
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            // Renders at two pixels a point, so the 320-point row is 640 pixels wide, and an even
            // height means a whole number of points.
            const auto render = renderCard(surface.name, surface.view, surface.pngWidth, scheme);
            ASSERT_FALSE(render.image.isNull()) << surface.name;
            EXPECT_EQ(render.image.width(), 640) << surface.name;
            EXPECT_EQ(render.image.height() % 2, 0) << surface.name;
            const QRgb background = LibraryPalette::bgBase().resolved(scheme).rgb();
            // Both edges start out of range, left at 640 and right at -1, so a blank image leaves
            // right below left and fails the check after the scan.
            int left = render.image.width();
            int right = -1;
            for (int y = 0; y < render.image.height(); ++y) {
                for (int x = 0; x < render.image.width(); ++x) {
                    if (render.image.pixel(x, y) != background) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            ASSERT_GE(right, left) << surface.name << ": nothing drawn";
            // Compares the empty columns on each side: ink from 100 to 539 in 640 pixels leaves
            // 100 on both. The tolerance of 4 pixels is 2 points.
            EXPECT_NEAR(left, render.image.width() - 1 - right, 4) << surface.name << ": not centred";
        }
    }
}

TEST(MenuBarStatusLabel, TheTitleTakesTheWidthItIsGivenAndOnlyTheTitleIsCut) {
    const QString title =
        QStringLiteral("Lindqvist Food \u2014 pricing review, with the chilled range in full");
    MenuBarStatusLabel label;
    // The title, the time and the separator are passed apart, which lets the widget shorten the
    // title alone.
    label.setLabel(MenuBarState::armed, std::nullopt,
                   MenuBarStatusLabel::Upcoming{title.toStdString(), "in 50s", "\u2022"});
    // Taken before any resize, as the width at which nothing needs cutting; the cases below are
    // measured from it.
    const int natural = label.sizeHint().width();
    struct Case {
        const char* name;
        int width;
        bool whole;
    };
    const Case cases[] = {
        {"all it asks for", natural, true},
        {"more than it asks for", natural + 100, true},
        {"a little less", natural - 40, false},
        {"its least", label.minimumSizeHint().width(), false},
    };
    for (const auto& c : cases) {
        label.resize(c.width, label.sizeHint().height());
        const QString shown = label.shownTitle();
        if (c.whole) {
            EXPECT_EQ(shown, title) << c.name;
        } else {
            // A cut title must end in the ellipsis character U+2026, and a size above 1 means at
            // least one character of the title survives beside it.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.name << ": " << shown.toStdString();
            EXPECT_GT(shown.size(), 1) << c.name;
        }
    }
    // Keeps the cases distinct: 40 less than natural has to lie above the least width, or "a
    // little less" would be no milder than "its least".
    EXPECT_LT(label.minimumSizeHint().width(), natural - 40);
}

TEST(MenuBarLabelScenes, TheMeetingSceneShowsItsTitleWholeInItsRow) {
    const auto surfaces = MenuBarLabelScenes::surfaces();
    const auto scene = std::find_if(surfaces.begin(), surfaces.end(), [](const auto& surface) {
        return surface.name == "premeeting-menubar-label";
    });
    ASSERT_NE(scene, surfaces.end());
    const auto view = scene->view();
    // The view has to be shown to be laid out, and this attribute lets show() do that without a
    // window appearing on the screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    // Uses the scene's own picture width, so a title that is whole here also fits the row that is
    // rendered.
    view->resize(static_cast<int>(scene->pngWidth), view->sizeHint().height());
    view->show();
    const auto* label = view->findChild<MenuBarStatusLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->shownTitle(), QStringLiteral("Lindqvist Food \u2014 pricing review"));
}

}  // namespace
}  // namespace ruzovired::testing
