/*
 * Answers each colour role for one scheme: the dark scheme reads the library palette, the light
 * one uses a grey given beside it. The role methods share one picking function, and adaptive runs
 * a role under both schemes to make a pair that is resolved later.
 */
#include "settings/kit/SettingsInk.h"

#include "appearance/AppearanceService.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// One value fills red, green and blue, from 0 for black to 1 for white.
QColor settingsGrey(double white, double opacity) {
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white),
                            static_cast<float>(opacity));
}

// In the dark scheme white and opacity are ignored. In the light scheme 0.11 with opacity 1 gives
// an opaque grey of about 28 out of 255.
QColor settingsInkPick(ColorScheme scheme, const AdaptiveColor& dark, double white, double opacity) {
    return scheme == ColorScheme::dark ? dark.dark() : settingsGrey(white, opacity);
}

}  // namespace

SettingsInk SettingsInk::of(const QWidget* widget) {
    return SettingsInk{AppearanceService::scheme(widget)};
}

QColor SettingsInk::accent() {
    static const QColor blue = QColor::fromRgbF(0.035F, 0.44F, 0.85F, 1.0F);
    return blue;
}

// Calls the member on a temporary ink of each scheme, dark first. For contentMuted the light half
// is the 0.40 grey.
AdaptiveColor SettingsInk::adaptive(QColor (SettingsInk::*member)() const) {
    return AdaptiveColor((SettingsInk{ColorScheme::dark}.*member)(),
                         (SettingsInk{ColorScheme::light}.*member)());
}

QColor SettingsInk::bgBase() const {
    return settingsInkPick(scheme, LibraryPalette::bgBase(), 0.96, 1);
}
QColor SettingsInk::bgSunken() const {
    return settingsInkPick(scheme, LibraryPalette::bgSunken(), 0.91, 1);
}
QColor SettingsInk::surface() const {
    return settingsInkPick(scheme, LibraryPalette::surface(), 1, 1);
}
QColor SettingsInk::surface2() const {
    // Black at 0.08 opacity: in the light scheme this tints what lies beneath, so the result
    // depends on the background.
    return settingsInkPick(scheme, LibraryPalette::surface2(), 0, 0.08);
}
QColor SettingsInk::border() const {
    return settingsInkPick(scheme, LibraryPalette::border(), 0, 0.10);
}
QColor SettingsInk::borderStrong() const {
    return settingsInkPick(scheme, LibraryPalette::borderStrong(), 0, 0.15);
}
QColor SettingsInk::content() const {
    return settingsInkPick(scheme, LibraryPalette::content(), 0.11, 1);
}
QColor SettingsInk::contentMuted() const {
    return settingsInkPick(scheme, LibraryPalette::contentMuted(), 0.40, 1);
}
QColor SettingsInk::contentFaint() const {
    // Translucent black: over a white surface 0.56 opacity shows as a grey of about 0.44.
    return settingsInkPick(scheme, LibraryPalette::contentFaint(), 0, 0.56);
}

}  // namespace ruzovired
