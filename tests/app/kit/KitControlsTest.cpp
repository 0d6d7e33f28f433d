/*
 * Checks the fonts, sizes, colours and click behaviour of the buttons and rows used in panels, the
 * library and the Halo. Styles are mostly asked for their values directly; where the painting
 * itself matters, a widget is built inside a snapshot and a pixel or the whole image is compared.
 * Hover and pressed states are set on the widget or sent as events, so no real pointer is needed.
 * Snapshots hold two pixels a point, which the sampled positions take into account.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "KitRendering.h"
#include "chrome/KitFonts.h"
#include "chrome/PanelButton.h"
#include "chrome/PermissionGrantRow.h"
#include "halo/chrome/HaloButton.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/chrome/HaloOrgRow.h"
#include "library/LibraryButton.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using testing::composited;
using testing::near;
using testing::snapshotImage;

double fontPixels(const QFont& font) {
    // A point is a 72nd of an inch, so 9 points at 96 dots an inch are 12 pixels. Going through
    // the logical resolution keeps the expected sizes the same on displays that report another
    // one.
    return font.pointSizeF() * KitFonts::logicalDpi() / 72.0;
}

void clickAt(QWidget& widget, QPointF point) {
    // The widget has to count as shown for the click, and this attribute keeps it from appearing
    // on the desktop.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    // The release names the left button as the one that changed but reports none still held, as a
    // real release does. Both events are sent, not posted, so the click has been handled when this
    // returns.
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

TEST(PanelButtons, ACompactPrimaryButtonHasItsFontPaddingAndPressedOpacity) {
    const PanelButtonStyle style{PanelButtonStyle::Kind::primary, false, true};
    EXPECT_NEAR(fontPixels(style.font()), 11.76, 0.001);
    EXPECT_EQ(style.font().weight(), QFont::DemiBold);
    EXPECT_EQ(style.padding(), QMarginsF(9, 4, 9, 4));
    EXPECT_EQ(style.colors(true, false).background, LibraryPalette::accent());
    // The second argument turns the enabled button's background from accent to accent400.
    EXPECT_EQ(style.colors(true, true).background, LibraryPalette::accent400());
    EXPECT_EQ(style.colors(true, false).foreground, LibraryPalette::onAccent());

    const auto pressedImage = snapshotImage(
        [] {
            auto button = std::make_unique<PanelButton>(
                "Allow…", PanelButtonStyle{PanelButtonStyle::Kind::primary, false, true});
            button->setDown(true);
            return std::unique_ptr<QWidget>(std::move(button));
        },
        80, ColorScheme::light);
    // Two points in from the left, mid-height: fill only, drawn at 0.7 on the base background.
    const QColor pressed = pressedImage.pixelColor(4, pressedImage.height() / 2);
    // Each channel is 0.7 of the fill plus 0.3 of the background: for red 161 + 73.8, so the pixel
    // is about 235, 182, 99. A button that ignored the pressed state would show the plain 230,
    // 154, 36.
    EXPECT_TRUE(near(pressed, composited(QColor(230, 154, 36), 0.7, QColor(246, 246, 247)), 2))
        << pressed.name().toStdString();
}

TEST(PanelButtons, EveryDisabledKindLooksTheSame) {
    // The first argument false is the disabled state. The second is left true, which on an enabled
    // primary button would change the background, so the kinds are compared where they could
    // easily differ.
    const auto normal = PanelButtonStyle{PanelButtonStyle::Kind::normal, false, false}.colors(false, true);
    for (auto kind : {PanelButtonStyle::Kind::primary, PanelButtonStyle::Kind::danger,
                      PanelButtonStyle::Kind::dangerProminent}) {
        EXPECT_EQ((PanelButtonStyle{kind, false, false}.colors(false, true)), normal);
    }
    EXPECT_EQ(normal.foreground, LibraryPalette::contentFaint());
    EXPECT_EQ(normal.background, LibraryPalette::bgSunken());
    EXPECT_EQ(normal.border, LibraryPalette::border());
}

TEST(PanelButtons, HoverComesOnlyFromEnteringWhileEnabled) {
    PanelButton button("Retry", PanelButtonStyle{PanelButtonStyle::Kind::danger, false, false});
    button.setEnabled(false);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.isHovered());
    button.setEnabled(true);
    // Enabling does not look back at an enter that came while disabled, so the button stays
    // unhovered although the pointer never left.
    EXPECT_FALSE(button.isHovered()) << "only after the pointer leaves and comes back";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
}

TEST(LibraryButtons, DisabledDangerIsDisabledNormalAndGhostKeepsTheSize) {
    const LibraryButtonStyle normal{LibraryButtonStyle::Kind::normal};
    const LibraryButtonStyle danger{LibraryButtonStyle::Kind::danger};
    const LibraryButtonStyle ghost{LibraryButtonStyle::Kind::ghost};
    // Comparing whole colour sets means that fill, text and outline agree, so a disabled button
    // gives no hint of being a dangerous one.
    EXPECT_EQ(danger.colors(false), normal.colors(false));
    EXPECT_EQ(ghost.colors(false), normal.colors(false));
    // A ghost has no visible fill but takes the same room, so swapping it with a normal button
    // does not move its neighbours.
    EXPECT_EQ(ghost.sizeFor("Export"), normal.sizeFor("Export"));
    EXPECT_EQ(ghost.colors(true).fill.light().alpha(), 0);
    EXPECT_NEAR(danger.colors(true).outline.light().alphaF(), 0.4, 0.001);

    const auto render = [](LibraryButtonStyle::Kind kind) {
        return snapshotImage(
            [kind] {
                auto button = std::make_unique<LibraryButton>("Delete", LibraryButtonStyle{kind});
                button->setEnabled(false);
                return std::unique_ptr<QWidget>(std::move(button));
            },
            70, ColorScheme::light);
    };
    // Equal colours in the style do not prove equal painting, so the two disabled buttons are also
    // compared pixel by pixel.
    EXPECT_EQ(render(LibraryButtonStyle::Kind::danger), render(LibraryButtonStyle::Kind::normal));
}

TEST(HaloButtons, AGhostButtonIsTwentyEightHighAndClickableOnItsSides) {
    int clicks = 0;
    HaloButton ghost("Not now", HaloButton::Kind::ghost, [&] { ++clicks; });
    const QSize size = ghost.sizeHint();
    EXPECT_EQ(size.height(), 28);
    ghost.resize(size);
    // Three points from either side at mid-height lies in the padding beside the text, so the
    // whole button has to take clicks and not just its label.
    clickAt(ghost, QPointF(3, 14));
    clickAt(ghost, QPointF(size.width() - 3, 14));
    EXPECT_EQ(clicks, 2);
    EXPECT_NEAR(fontPixels(HaloButton::ghostFont()), 12.5, 0.001);
}

TEST(HaloButtons, NonGhostKindsTakeThePanelLook) {
    EXPECT_EQ(HaloButton::fallbackStyle(HaloButton::Kind::prominent).kind, PanelButtonStyle::Kind::primary);
    EXPECT_EQ(HaloButton::fallbackStyle(HaloButton::Kind::quiet).kind, PanelButtonStyle::Kind::normal);
    EXPECT_EQ(HaloButton::fallbackStyle(HaloButton::Kind::prominentRisk).kind,
              PanelButtonStyle::Kind::dangerProminent);
    EXPECT_FALSE(HaloButton::fallbackStyle(HaloButton::Kind::prominent).compact);
}

TEST(HaloButtons, TheSmallControlSizeMakesThePanelLookCompactButLeavesGhostsAsTheyAre) {
    HaloButton allow("Allow\u2026", HaloButton::Kind::prominent, nullptr);
    // The regular size is taken before the control size changes, so the two can be compared
    // without fixing numbers that depend on the font.
    const QSize regular = allow.sizeHint();
    allow.setControlSize(HaloButton::ControlSize::small);
    EXPECT_TRUE(
        HaloButton::fallbackStyle(HaloButton::Kind::prominent, HaloButton::ControlSize::small).compact);
    EXPECT_LT(allow.sizeHint().height(), regular.height());
    EXPECT_LT(allow.sizeHint().width(), regular.width());

    HaloButton ghost("Not now", HaloButton::Kind::ghost, nullptr);
    const QSize ghostRegular = ghost.sizeHint();
    ghost.setControlSize(HaloButton::ControlSize::small);
    // A ghost has its own font and height and does not use the panel style, so the small size has
    // nothing to shrink.
    EXPECT_EQ(ghost.sizeHint(), ghostRegular);
}

TEST(HaloButtons, TheHoveredNeutralGhostSitsOnARowHoverCapsule) {
    const auto render = [](HaloButton::Kind kind) {
        return snapshotImage(
            [kind] {
                auto button = std::make_unique<HaloButton>("Skip", kind, nullptr);
                button->setHoveredForDisplay(true);
                return std::unique_ptr<QWidget>(std::move(button));
            },
            60, ColorScheme::light);
    };
    const QColor base(246, 246, 247);
    // Pixel 60, 4 is the middle column of a 60 point wide button, two points below its top and so
    // above the text. Black at 0.055 takes the base from 246 to about 232, a difference the
    // tolerance of 2 cannot hide.
    EXPECT_TRUE(near(render(HaloButton::Kind::ghostNeutral).pixelColor(60, 4),
                     composited(QColor(0, 0, 0), 0.055, base), 2));
    EXPECT_EQ(render(HaloButton::Kind::ghost).pixelColor(60, 4), base) << "the risk ghost never fills";
}

TEST(HaloChromeFonts, SizesAreLogicalPixelsAndDigitFontsAreTheSansFaceWithFiguresOfOneWidth) {
    EXPECT_NEAR(fontPixels(HaloChrome::title()), 13.04, 0.001);
    EXPECT_NEAR(fontPixels(HaloChrome::countdown()), 34, 0.001);
    const struct {
        const char* name;
        QFont font;
    } digitFonts[] = {{"meta", HaloChrome::meta()},
                      {"countdown", HaloChrome::countdown()},
                      {"clock", HaloChrome::clock()},
                      {"chip", HaloChrome::chip()}};
    for (const auto& c : digitFonts) {
        // QFontInfo names the face that was really found, while the family of a QFont is only the
        // one asked for, so a missing font shows up here.
        EXPECT_EQ(QFontInfo(c.font).family(), QString(KitFonts::kSansFamily))
            << c.name << ": never a typewriter face";
        const QFontMetricsF metrics(c.font);
        for (const QChar digit : QStringLiteral("123456789")) {
            // Comparing the other nine digits with 0 shows that all ten share one width, so a
            // running clock does not shift as its figures change.
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QChar('0')))
                << c.name << ": " << QString(digit).toStdString();
        }
    }
    EXPECT_EQ(HaloChrome::disclosure().family(), QString(KitFonts::kSansFamily));
    EXPECT_EQ(QFontInfo(HaloChrome::title()).family(), QString(KitFonts::kSansFamily)) << "the bundled face";
}

TEST(PermissionRows, AGrantedRowShowsANamedCheckAndAnOtherAnAllowButton) {
    int asked = 0;
    PermissionGrantRow granted("Microphone", "Records your side of the call.", "mic", true, [&] { ++asked; });
    ASSERT_NE(granted.checkMark(), nullptr);
    EXPECT_EQ(granted.allowButton(), nullptr);
    // A drawn shape, not a character the bundled font may lack: it inks pixels of its own.
    EXPECT_EQ(qobject_cast<QLabel*>(granted.checkMark()), nullptr);
    // The image has twice the widget's size and a matching pixel ratio, so the mark fills it. It
    // is cleared first because a new QImage holds undefined pixels.
    QImage mark(granted.checkMark()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    mark.setDevicePixelRatio(2);
    mark.fill(Qt::transparent);
    granted.checkMark()->render(&mark);
    int inked = 0;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            // Only pixels more than half opaque count, so a faint smoothed edge is not taken for
            // ink.
            inked += qAlpha(mark.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(granted.checkMark()->accessibleName(), QString("Microphone granted"));

    PermissionGrantRow missing("Microphone", "Records your side of the call.", "mic", false,
                               [&] { ++asked; });
    ASSERT_NE(missing.allowButton(), nullptr);
    EXPECT_EQ(missing.checkMark(), nullptr);
    EXPECT_EQ(missing.allowButton()->text(), QString("Allow…"));
    EXPECT_EQ(missing.allowButton()->accessibleName(), QString("Allow Microphone"));
    EXPECT_TRUE(missing.allowButton()->buttonStyle().compact);
    missing.allowButton()->click();
    // Both rows share the counter, so exactly 1 means that the click asked once and building the
    // granted row asked for nothing.
    EXPECT_EQ(asked, 1);
}

TEST(PermissionRows, ALongDetailWrapsAndTheRowGrows) {
    const QString longDetail =
        "Lets the application hear the other people on the call through the sound server, so both sides of "
        "the "
        "meeting are in the recording and the notes.";
    PermissionGrantRow shortRow("Call audio", "Short.", "speaker", false, nullptr);
    PermissionGrantRow longRow("Call audio", longDetail, "speaker", false, nullptr);
    ASSERT_TRUE(longRow.hasHeightForWidth());
    // Title, icon and width are the same for both rows, so the extra height can only come from the
    // wrapped detail.
    EXPECT_GT(longRow.heightForWidth(320), shortRow.heightForWidth(320));
}

TEST(WorkspaceRows, TheBackgroundFollowsTheState) {
    HaloOrgRow row("Acme", "AC");
    EXPECT_EQ(row.backgroundOpacity(), 0.06);
    // The states are added one after another without the test clearing the earlier ones, which
    // shows their rank: pressed at 0.2 wins over hovered at 0.13, and disabled at 0.03 wins over
    // what was set before it.
    row.setHoveredForDisplay(true);
    EXPECT_EQ(row.backgroundOpacity(), 0.13);
    row.setDown(true);
    EXPECT_EQ(row.backgroundOpacity(), 0.2);
    row.setEnabled(false);
    EXPECT_EQ(row.backgroundOpacity(), 0.03);
    EXPECT_EQ(row.sizeHint().height(), 34);
}

}  // namespace
}  // namespace ruzovired
