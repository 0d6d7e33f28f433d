/*
 * Checks the small widgets the Settings panes are built from: the inks, the switch, the button and
 * the row. Drawing is tested by rendering a widget on a transparent image and reading single
 * pixels, so both colour and opacity can be measured. The rest is read from properties, styles and
 * laid-out sizes. Most tests walk a local table and put the case's name in the failure message.
 */
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"

namespace ruzovired {
namespace {

// The widget drawn alone on a transparent image, in the given scheme.
QImage settingsKitRender(QWidget& widget, ColorScheme scheme) {
    // The scheme is forced before the widget is measured and drawn, so the picture does not depend
    // on the desktop's own scheme.
    AppearanceService::forceScheme(&widget, scheme);
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Drawing only the children flag leaves out the window background. Pixels the widget does not
    // paint stay transparent, and the alpha read later is the widget's own.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Compares channel by channel, alpha included. The tolerance is needed because a premultiplied
// image rounds its colours: at an opacity of 0.45 alpha is about 115 of 255, and dividing it out
// again can shift a channel slightly.
bool settingsKitNear(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

TEST(SettingsInk, LightGreysDarkLibraryColoursAndOneAccent) {
    const SettingsInk light{ColorScheme::light};
    const SettingsInk dark{ColorScheme::dark};
    // Each row holds a pointer to an ink's method and a pointer to a palette function, so the same
    // row can be asked of the light ink and of the dark one.
    struct Case {
        const char* name;
        QColor (SettingsInk::*member)() const;
        const AdaptiveColor& (*library)();
        QColor light;
    };
    const std::vector<Case> members{
        {"bgBase", &SettingsInk::bgBase, LibraryPalette::bgBase, QColor::fromRgbF(0.96F, 0.96F, 0.96F)},
        {"surface", &SettingsInk::surface, LibraryPalette::surface, Qt::white},
        {"border", &SettingsInk::border, LibraryPalette::border, QColor::fromRgbF(0, 0, 0, 0.10F)},
        {"borderStrong", &SettingsInk::borderStrong, LibraryPalette::borderStrong,
         QColor::fromRgbF(0, 0, 0, 0.15F)},
        {"content", &SettingsInk::content, LibraryPalette::content, QColor::fromRgbF(0.11F, 0.11F, 0.11F)},
        {"contentMuted", &SettingsInk::contentMuted, LibraryPalette::contentMuted,
         QColor::fromRgbF(0.40F, 0.40F, 0.40F)},
        {"contentFaint", &SettingsInk::contentFaint, LibraryPalette::contentFaint,
         QColor::fromRgbF(0, 0, 0, 0.56F)},
    };
    for (const auto& c : members) {
        // The light ink has fixed values of its own, while the dark ink must equal the dark half
        // of the library's colour, whatever that is.
        EXPECT_EQ((light.*c.member)(), c.light) << c.name;
        EXPECT_EQ((dark.*c.member)(), c.library().dark()) << c.name;
    }
    EXPECT_EQ(SettingsInk::accent(), QColor::fromRgbF(0.035F, 0.44F, 0.85F));
}

TEST(SettingsSwitch, TheDrawnSwitchShowsItsStateAndDimsWhenDisabled) {
    struct Case {
        const char* name;
        bool on;
        bool enabled;
        ColorScheme scheme;
        QPoint knobSide;
        QPoint trackSide;
        QColor track;
        double opacity;
    };
    // The knob's centre is at 9 from its end; the other end shows the track.
    const QPoint left(9, 9);
    // 23 is 9 short of 32, so the two points mirror each other across a switch 32 wide. Whichever
    // end the knob leaves shows the track.
    const QPoint right(23, 9);
    const std::vector<Case> cases{
        {"on, light", true, true, ColorScheme::light, right, left, SettingsInk::accent(), 1},
        {"on, dark", true, true, ColorScheme::dark, right, left, SettingsInk::accent(), 1},
        {"off, light", false, true, ColorScheme::light, left, right,
         SettingsInk{ColorScheme::light}.borderStrong(), 1},
        {"on, disabled", true, false, ColorScheme::light, right, left, SettingsInk::accent(), 0.45},
        {"off, disabled", false, false, ColorScheme::dark, left, right,
         SettingsInk{ColorScheme::dark}.borderStrong(), 0.45},
    };
    for (const auto& c : cases) {
        SettingsSwitch toggle("Launch at login", c.on);
        // Snapshot rendering selects the drawn form of the switch, which is the one whose pixels
        // are checked here.
        AppearanceService::setSnapshotRendering(&toggle, true);
        toggle.setEnabled(c.enabled);
        const auto image = settingsKitRender(toggle, c.scheme);
        auto knob = QColor(Qt::white);
        knob.setAlphaF(static_cast<float>(c.opacity));
        auto track = c.track;
        // The opacity multiplies the track's own alpha and does not replace it, because the track
        // of a switched-off control is translucent already: 0.15 in the light scheme. For the
        // accent, which is opaque, a disabled switch gives 1 × 0.45.
        track.setAlphaF(static_cast<float>(track.alphaF() * c.opacity));
        EXPECT_TRUE(settingsKitNear(image.pixelColor(c.knobSide), knob))
            << c.name << " knob " << image.pixelColor(c.knobSide).name(QColor::HexArgb).toStdString();
        EXPECT_TRUE(settingsKitNear(image.pixelColor(c.trackSide), track))
            << c.name << " track " << image.pixelColor(c.trackSide).name(QColor::HexArgb).toStdString();
    }
}

TEST(SettingsSwitch, TheLiveSwitchIsNamedAndTogglesWhileTheDrawnOneIsStill) {
    QWidget live;
    auto* toggle = new SettingsSwitch("Show the Halo", false, &live);
    live.show();
    EXPECT_EQ(toggle->accessibleName(), "Show the Halo");
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());

    QWidget still;
    // The mode is set on the parent alone, and the switch made under it must follow. It then has
    // no accessible name and lets mouse events through, so it cannot be toggled by a click.
    AppearanceService::setSnapshotRendering(&still, true);
    auto* drawn = new SettingsSwitch("Show the Halo", true, &still);
    still.show();
    EXPECT_TRUE(drawn->accessibleName().isEmpty());
    EXPECT_TRUE(drawn->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SettingsButtonStyle, PressDimsOnlyEnabledButtonsAndRiskKeepsItsColour) {
    struct Case {
        const char* name;
        bool enabled;
        bool pressed;
        double opacity;
    };
    // The two dimmings do not multiply: a disabled button stays at 0.55 when pressed, not 0.55 ×
    // 0.7 = 0.385.
    const std::vector<Case> cases{
        {"enabled at rest", true, false, 1.0},
        {"enabled and pressed", true, true, 0.7},
        {"disabled at rest", false, false, 0.55},
        {"disabled and pressed", false, true, 0.55},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SettingsButtonStyle::opacity(c.enabled, c.pressed), c.opacity) << c.name;
    }
    const SettingsButtonStyle risk{.isRisk = true};
    const SettingsButtonStyle plain{};
    // A risk button takes the status colour of the scheme, and a plain one takes the ink's content
    // colour.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        EXPECT_EQ(risk.textColor(SettingsInk{scheme}), LibraryPalette::statusRisk().resolved(scheme));
        EXPECT_EQ(plain.textColor(SettingsInk{scheme}), SettingsInk{scheme}.content());
    }
}

TEST(SettingsButtonStyle, APressedButtonFaceIsDrawnDimmed) {
    SettingsButton button("Sign out", true);
    const auto resting = settingsKitRender(button, ColorScheme::light);
    // Sets the pressed look directly, without a mouse event and without a click being emitted.
    button.setDown(true);
    const auto pressed = settingsKitRender(button, ColorScheme::light);
    const QPoint inside(3, button.height() / 2);
    EXPECT_EQ(resting.pixelColor(inside).alpha(), 255);
    // 0.7 × 255 is 178.5, so the expected alpha is 178 with room for rounding.
    EXPECT_NEAR(pressed.pixelColor(inside).alpha(), 178, 2);
}

TEST(SettingsRow, DetailsAreVerbatimUnlessMarkedAsTheApplicationsMarkdown) {
    struct Case {
        const char* name;
        bool markdown;
        Qt::TextFormat format;
    };
    const std::vector<Case> cases{{"plain", false, Qt::PlainText}, {"markdown", true, Qt::MarkdownText}};
    for (const auto& c : cases) {
        // The same words go in both times, so only the flag can change the detail's format. The
        // label stays plain text in either case, which keeps its ampersand and any markup literal.
        SettingsRow row("Label & more", QString("Some **bold** words"), c.markdown);
        ASSERT_NE(row.detail(), nullptr) << c.name;
        EXPECT_EQ(row.detail()->textFormat(), c.format) << c.name;
        EXPECT_EQ(row.label().textFormat(), Qt::PlainText) << c.name;
    }
    // Without a detail text there is no detail label at all, so callers must check the pointer
    // before using it.
    SettingsRow bare("Label", std::nullopt, false);
    EXPECT_EQ(bare.detail(), nullptr);
}

TEST(SettingsRow, ARowInACardIsAsTallAsItsTextsAtTheWidthItGets) {
    struct Case {
        const char* name;
        const char* detail;
    };
    const std::vector<Case> cases{
        {"one line", "Starts an unplanned recording from anywhere."},
        {"several lines",
         "When Orvik hears a call in Zoom, Meet, Teams, Slack or your browser, offer to "
         "record it. When Orvik hears a call in Zoom, Meet, Teams, Slack or your browser."},
    };
    for (const auto& c : cases) {
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new SettingsRow("Record now", QString(c.detail), false, new SettingsSwitch("Record now"));
        column->addWidget(row);
        // The stretch takes up the spare height of the 400-pixel frame; without it the row would
        // be given that space and its own height could not be checked.
        column->addStretch(1);
        frame.resize(520, 400);
        // Lets show() run the layout without a window appearing on the screen.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();

        const int texts = row->label().height() + 2 + row->detail()->height();
        // The detail must be exactly as tall as its wrapped text needs at the width it received,
        // neither cut off nor padded.
        EXPECT_EQ(row->detail()->height(), row->detail()->heightForWidth(row->detail()->width())) << c.name;
        // The row is the two texts, a gap of 2 between them and 20 of padding in all. A label of
        // 16 and a detail of 30 would give 48 + 20 = 68.
        EXPECT_EQ(row->height(), texts + 20) << c.name << ": no room beyond the padding";
    }
}

}  // namespace
}  // namespace ruzovired
