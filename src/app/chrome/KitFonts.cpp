/*
 * Makes the application's fonts from logical pixel sizes and a small set of weights. A font
 * request first sees to it that the bundled files are registered, then turns pixels into points
 * through the primary screen's DPI. That DPI is read when the font is made, so a font kept by a
 * caller does not follow a later change.
 */
#include "chrome/KitFonts.h"

#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "chrome/KitResources.h"

namespace ruzovired::KitFonts {
namespace {

QFont::Weight kitFontWeight(Weight weight) {
    switch (weight) {
        case Weight::regular:
            return QFont::Normal;
        case Weight::medium:
            return QFont::Medium;
        case Weight::semibold:
            return QFont::DemiBold;
        case Weight::bold:
            return QFont::Bold;
    }
    return QFont::Normal;
}

}  // namespace

void registerBundled() {
    static const bool registered = [] {
        // The resources must be initialised first, or the ":/kit/fonts/" paths would not resolve.
        KitResources::initialize();
        for (const auto* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
            QFontDatabase::addApplicationFont(QStringLiteral(":/kit/fonts/") + QString::fromLatin1(file));
        }
        return true;
    }();
    (void)registered;
}

double logicalDpi() {
    const auto* screen = QGuiApplication::primaryScreen();
    // Without a screen this is 0, which the next line turns into 96, so the division in font() has
    // a usable divisor.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96;
}

QFont font(double pixels, Weight weight) {
    registerBundled();
    QFont result(QString::fromLatin1(kSansFamily));
    result.setStyleHint(QFont::SansSerif);
    // A point is 1/72 inch: at 96 DPI, 13.04 px becomes 9.78 pt.
    result.setPointSizeF(pixels * 72.0 / logicalDpi());
    result.setWeight(kitFontWeight(weight));
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::StyleStrategy(QFont::NoSubpixelAntialias | QFont::PreferMatch));
    return result;
}

QFont monospacedDigits(double pixels, Weight weight) {
    return font(pixels, weight);
}

}  // namespace ruzovired::KitFonts
