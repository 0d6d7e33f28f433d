/*
 * Exercises the split window as a whole: sidebar rows, the pane they choose, the glass behind both
 * columns, and the version line. Colour tests force a scheme, render the window or its backdrop
 * into a transparent image, and compare single pixels with the settings ink. Points inside the
 * list are first mapped from its viewport to the split view, since the picture uses the latter's
 * coordinates. Glass and version rules run as parameterised tables, and the keyboard tests send
 * events straight to the sidebar and watch the paneChosen signal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>

#include "appearance/AppearanceService.h"
#include "chrome/KitSymbols.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "common/EventLoopWait.h"
#include "common/KeyboardReach.h"
#include "settings/kit/SettingsInk.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsPaneStyle.h"
#include "settings/window/SettingsSidebarDelegate.h"
#include "settings/window/SettingsSplitWindow.h"

namespace ruzovired {
namespace {

// The widget's own drawing over nothing, once on screen and laid out: no window background is
// filled in first.
QImage splitWindowPicture(QWidget& widget) {
    widget.show();
    // Row positions and sizes settle only once the posted layout events have run, so the image is
    // sized after them.
    testing::drainPostedEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares channel by channel, alpha included, because blending and premultiplied storage round to
// whole steps. With the default tolerance, 100 against 103 is close and 100 against 104 is not.
bool splitColoursClose(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A translucent colour laid over an opaque one.
QColor splitColourOver(const QColor& top, const QColor& bottom) {
    // Each channel is weighted by the top colour's alpha: at alpha 0.25 a quarter comes from the
    // top and three quarters from the bottom. The result is opaque, as the bottom is taken to be.
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// Finds a pane's row by its stored role rather than by position or title, and gives null if no row
// carries that pane.
QListWidgetItem* sidebarItemFor(const SettingsSplitWindow& split, SettingsPane pane) {
    QListWidget* list = split.sidebar();
    for (int row = 0; row < list->count(); ++row) {
        const QVariant value = list->item(row)->data(SettingsSidebarDelegate::kPaneRole);
        // An invalid variant converts to 0, so without the isValid check a row that stores no
        // pane, such as a header, could match a pane whose number is 0.
        if (value.isValid() && value.toInt() == static_cast<int>(pane)) {
            return list->item(row);
        }
    }
    return nullptr;
}

// A point of the row's highlight left of its symbol, in the split view's coordinates.
QPoint sidebarRowSpot(const SettingsSplitWindow& split, SettingsPane pane) {
    const QRect row = split.sidebar()->visualItemRect(sidebarItemFor(split, pane));
    // visualItemRect answers in viewport coordinates, so the point is mapped before it is used on
    // a picture of the split view.
    return split.sidebar()->viewport()->mapTo(&split, QPoint(row.left() + 3, row.center().y()));
}

struct SplitGlassCase {
    // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
    // underscores and has to be unique in the table.
    const char* name;
    bool matchesMac;
    double level;
    GlassRendering glass;
    // The sidebar's sunken surface and the detail's base one, each at least as opaque as keeps
    // the text on it legible over any desktop.
    double sidebarOpacity;
    double detailOpacity;
    // Whether the sidebar is expected to report a glass backdrop behind it; false for the looks
    // whose two surfaces are fully opaque.
    bool seeThrough;
};

class SettingsSplitWindowGlass : public ::testing::TestWithParam<SplitGlassCase> {};

TEST_P(SettingsSplitWindowGlass, sidebarAndDetailFollowTheStoredLook) {
    const SplitGlassCase& glassCase = GetParam();
    RuzoviredSettingsStore store(RuzoviredSettings{});
    SettingsSplitWindow split;
    // Following starts before the writes below, so the test covers changes arriving from the store
    // and not just the values read at the start.
    split.followStore(store);

    store.set(&RuzoviredSettings::glassLevel, GlassLevel(glassCase.level));
    store.set(&RuzoviredSettings::glassMatchesMac, glassCase.matchesMac);

    EXPECT_EQ(split.glass(), glassCase.glass);
    EXPECT_NEAR(split.sidebarBackdrop().layers().surfaceOpacity, glassCase.sidebarOpacity, 1e-9);
    EXPECT_NEAR(split.detailBackdrop().layers().surfaceOpacity, glassCase.detailOpacity, 1e-9);
    EXPECT_EQ(AppearanceService::glassBackdropIsBehind(split.sidebar()), glassCase.seeThrough);
}

// The boundary cases fix the thresholds: 0.15 is still tinted while 0.149 is clear, and 0.95 is
// already solid. A tinted surface has opacity 0.55 + 0.45 * level unless its floor is higher. At
// level 0.5 that is 0.775, so the detail is lifted to 0.93; at 0.94 it is 0.973, which passes the
// detail's floor but not the sidebar's 0.99.
INSTANTIATE_TEST_SUITE_P(
    Looks, SettingsSplitWindowGlass,
    ::testing::Values(
        SplitGlassCase{"matchWinsOverAnyLevel", true, 0.3, GlassRendering::systemDefault(), 1, 1, false},
        SplitGlassCase{"solidAtNinetyFive", false, 0.95, GlassRendering::solid(), 1, 1, false},
        SplitGlassCase{"tintedAtFifteen", false, 0.15, GlassRendering::tinted(0.15), 0.99, 0.93, true},
        SplitGlassCase{"clearJustBelowFifteen", false, 0.149, GlassRendering::clear(), 0.99, 0.93, true},
        SplitGlassCase{"tintedHalf", false, 0.5, GlassRendering::tinted(0.5), 0.99, 0.93, true},
        SplitGlassCase{"tintedAboveTheFloors", false, 0.94, GlassRendering::tinted(0.94), 0.99,
                       0.55 + 0.45 * 0.94, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Half tinted would be three quarters opaque; the dark sunken surface needs 0.89 for its text.
TEST(SettingsSplitWindow, halfTintedSidebarDrawsTheSunkenSurfaceAsOpaqueAsItsTextNeeds) {
    SettingsSplitWindow split;
    split.resize(760, 640);
    AppearanceService::forceScheme(&split, ColorScheme::dark);
    split.setGlass(GlassRendering::tinted(0.5));

    const QImage picture = splitWindowPicture(split.sidebarBackdrop());
    const QColor expected = SettingsInk{ColorScheme::dark}.bgSunken();
    const QColor drawn = picture.pixelColor(4, picture.height() - 4);

    EXPECT_NEAR(drawn.alphaF(), 0.89, 0.01);
    // The picture is stored premultiplied, but pixelColor returns the colour with alpha divided
    // out. Dropping the alpha here leaves the surface's own colour to compare, as the opacity was
    // checked separately.
    const QColor opaque = QColor(drawn.red(), drawn.green(), drawn.blue());
    EXPECT_TRUE(splitColoursClose(opaque, expected))
        << opaque.name().toStdString() << " vs " << expected.name().toStdString();
}

TEST(SettingsSplitWindow, anEmptySelectionShowsGeneralWithNoRowHighlighted) {
    SettingsSplitWindow split;
    // Another pane is chosen first, so the empty selection has both a highlighted row to clear and
    // a page to switch away from.
    split.showPane(SettingsPane::storage);

    split.showPane(std::nullopt);

    EXPECT_EQ(split.pane(), SettingsPane::general);
    EXPECT_TRUE(split.sidebar()->selectedItems().isEmpty());
    EXPECT_EQ(split.findChild<QStackedWidget*>()->currentIndex(), 1);
}

TEST(SettingsSplitWindow, theKeyboardReachesTheSidebarWhoseNamedRowsTheArrowsChoosePastTheHeader) {
    SettingsSplitWindow split;
    split.resize(760, 520);
    split.show();
    testing::drainPostedEvents();
    QListWidget* sidebar = split.sidebar();
    const auto stops = testing::tabStops(split);
    ASSERT_NE(std::find(stops.begin(), stops.end(), sidebar), stops.end()) << "the sidebar is no Tab stop";
    auto& list = testing::accessibleOf(*sidebar);
    EXPECT_EQ(list.text(QAccessible::Name), "Settings sections");
    // The accessible children are matched to the rows by index, header included, so a screen
    // reader hears the same text that the row shows.
    for (int row = 0; row < sidebar->count(); ++row) {
        auto* item = list.child(row);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_EQ(item->text(QAccessible::Name), sidebar->item(row)->text()) << row;
    }

    struct ArrowCase {
        const char* what;
        SettingsPane from;
        Qt::Key key;
        SettingsPane to;
    };
    // The rows run Meetings, the header, General, Appearance. One arrow press therefore has to
    // cross the header in either direction, while General to Appearance is an ordinary step.
    const std::vector<ArrowCase> cases{
        {"down from the meetings skips the header", SettingsPane::meetings, Qt::Key_Down,
         SettingsPane::general},
        {"up from General skips the header", SettingsPane::general, Qt::Key_Up, SettingsPane::meetings},
        {"down from General", SettingsPane::general, Qt::Key_Down, SettingsPane::appearance},
    };
    for (const auto& c : cases) {
        split.showPane(c.from);
        std::vector<SettingsPane> chosen;
        // Connected after showPane, so the list holds only what the key press causes. It is
        // disconnected before the iteration ends because the lambda refers to this iteration's own
        // vector.
        const auto connection = QObject::connect(&split, &SettingsSplitWindow::paneChosen,
                                                 [&](SettingsPane pane) { chosen.push_back(pane); });
        testing::pressKey(*sidebar, c.key);
        QObject::disconnect(connection);
        EXPECT_EQ(split.pane(), c.to) << c.what;
        // Comparing the whole list also rules out a second signal, for instance one sent while
        // passing the header.
        EXPECT_EQ(chosen, std::vector<SettingsPane>{c.to}) << c.what;
    }
}

TEST(SettingsSplitWindow, focusOnTheSidebarWithNoRowChosenChoosesNoPane) {
    SettingsSplitWindow split;
    split.show();
    testing::drainPostedEvents();
    split.showPane(std::nullopt);
    bool chosen = false;
    QObject::connect(&split, &SettingsSplitWindow::paneChosen, [&] { chosen = true; });
    // A plain Qt item view that gains focus without a current item makes its first one current,
    // which here would be Meetings. The event is sent directly, so the test does not depend on the
    // platform granting focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(split.sidebar(), &in);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(split.pane(), SettingsPane::general);
    EXPECT_EQ(split.sidebar()->currentItem(), nullptr);
}

TEST(SettingsSplitWindow, theCurrentRowLiesOnTheSecondSurfaceAndTheOthersOnTheSidebar) {
    SettingsSplitWindow split;
    split.resize(760, 640);
    AppearanceService::forceScheme(&split, ColorScheme::light);
    split.showPane(SettingsPane::recording);

    const QImage picture = splitWindowPicture(split);
    const SettingsInk ink{ColorScheme::light};
    const QColor current = picture.pixelColor(sidebarRowSpot(split, SettingsPane::recording));
    const QColor other = picture.pixelColor(sidebarRowSpot(split, SettingsPane::general));

    // The highlight is translucent, so the expected colour is the second surface blended over the
    // sunken one, not the ink's value as it stands.
    EXPECT_TRUE(splitColoursClose(current, splitColourOver(ink.surface2(), ink.bgSunken())))
        << current.name().toStdString();
    EXPECT_TRUE(splitColoursClose(other, ink.bgSunken())) << other.name().toStdString();
}

TEST(SettingsSplitWindow, theSettingsHeaderIsDrawnMutedAndTakesNoChoice) {
    SettingsSplitWindow split;
    split.resize(760, 640);
    AppearanceService::forceScheme(&split, ColorScheme::dark);
    QListWidgetItem* header = split.sidebar()->item(1);
    ASSERT_EQ(header->text(), "Settings");
    const QRect area = split.sidebar()->visualItemRect(header);
    // The header's rectangle is moved into the picture's coordinates, keeping its size, so that
    // the loops below can scan it pixel by pixel.
    const QRect rect(split.sidebar()->viewport()->mapTo(&split, area.topLeft()), area.size());

    const QImage picture = splitWindowPicture(split);
    const SettingsInk ink{ColorScheme::dark};
    int muted = 0;
    int full = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Antialiasing leaves many in-between shades, so the pixels are counted instead of
            // looking at one chosen spot. The tight tolerance of 2 helps keep the muted and full
            // text colours apart.
            muted += splitColoursClose(pixel, ink.contentMuted(), 2) ? 1 : 0;
            full += splitColoursClose(pixel, ink.content(), 2) ? 1 : 0;
        }
    }
    EXPECT_GT(muted, 0);
    EXPECT_EQ(full, 0);

    // Making the header current from code bypasses the mouse and keyboard, yet the window has to
    // stay on General.
    split.sidebar()->setCurrentItem(header);
    EXPECT_EQ(split.pane(), SettingsPane::general);
}

TEST(SettingsSplitWindow, everyPaneHasADrawnSymbolOnItsTint) {
    // The panes are listed by hand, so a new pane is checked here only once it is added to the
    // list.
    for (const SettingsPane pane :
         {SettingsPane::meetings, SettingsPane::general, SettingsPane::appearance, SettingsPane::recording,
          SettingsPane::notifications, SettingsPane::storage, SettingsPane::account,
          SettingsPane::softwareUpdate}) {
        const auto symbol = SettingsPaneStyle::symbol(pane);
        EXPECT_TRUE(
            KitSymbols::exists(QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size()))))
            << symbol;
    }
    SettingsSplitWindow split;
    split.resize(760, 640);
    const QImage picture = splitWindowPicture(split);
    const QRect row = split.sidebar()->visualItemRect(sidebarItemFor(split, SettingsPane::storage));
    // Eleven pixels in from the row's left edge and at half its height, a point that has to show
    // the tile's plain tint and not the symbol.
    const QPoint tileCorner =
        split.sidebar()->viewport()->mapTo(&split, QPoint(row.left() + 8 + 3, row.center().y()));
    EXPECT_TRUE(
        splitColoursClose(picture.pixelColor(tileCorner), SettingsPaneStyle::tint(SettingsPane::storage)));
}

struct SplitVersionCase {
    const char* name;
    std::optional<std::string> versionText;
    PlistDictionary info;
    QString expected;
};

class SettingsSplitWindowVersion : public ::testing::TestWithParam<SplitVersionCase> {};

// The text given by the caller comes first, then the short version with the build number in
// brackets, then a dash when neither source has anything.
TEST_P(SettingsSplitWindowVersion, givenTextThenTheBuildsOwnThenADash) {
    EXPECT_EQ(SettingsSplitWindow::version(GetParam().versionText, &GetParam().info), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsSplitWindowVersion,
    ::testing::Values(
        SplitVersionCase{"givenTextWins", std::string("9.9 (1)"),
                         PlistDictionary{{"CFBundleShortVersionString", "0.4.2"}}, QStringLiteral("9.9 (1)")},
        SplitVersionCase{
            "buildInformation", std::nullopt,
            PlistDictionary{{"CFBundleShortVersionString", "0.4.2"}, {"CFBundleVersion", "4002"}},
            QStringLiteral("0.4.2 (4002)")},
        SplitVersionCase{"nothingGivesADash", std::nullopt, PlistDictionary{}, QStringLiteral("—")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsSplitWindow, aWindowsOwnVersionTextWinsOverTheInstalledInformation) {
    SettingsSplitWindow split;
    // With a text set on the window, version() without arguments returns it unchanged and does not
    // consult the bundle information.
    split.setVersionText(std::string("1.0 (7)"));
    EXPECT_EQ(split.version(), QStringLiteral("1.0 (7)"));
}

}  // namespace
}  // namespace ruzovired
