/*
 * Checks the contrast arithmetic with worked colours: first the ratio of an ink to its ground,
 * then the least surface opacity at which a set of inks stays readable. The second test uses the
 * functions of the first to verify the answer, laying the surface over black and over white at
 * that opacity and above. No widget is involved, so the expected numbers follow from the colours
 * alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QtGui/QColor>

#include "chrome/KitContrast.h"

namespace ruzovired {
namespace {

using KitContrast::Ink;

TEST(KitContrast, RatiosFollowTheRelativeLuminanceOfBothColoursWithTheInkLaidAtItsAlpha) {
    struct Case {
        const char* name;
        QColor ink;
        QColor ground;
        double ratio;
    };
    // The ratio is the lighter luminance plus 0.05 over the darker plus 0.05, so black and white
    // give 1.05 / 0.05 = 21 in either order. Black at alpha 128 on white is first blended to a mid
    // grey of luminance about 0.21, and 1.05 / 0.26 is about 4.
    const std::vector<Case> cases = {
        {"black on white", Qt::black, Qt::white, 21},
        {"white on black, either way round", Qt::white, Qt::black, 21},
        {"a colour on itself", QColor(120, 40, 200), QColor(120, 40, 200), 1},
        {"the grey that just misses body text on white", QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {"black at half opacity on white", QColor(0, 0, 0, 128), Qt::white, 4.0},
        {"a wholly transparent ink", QColor(0, 0, 0, 0), Qt::white, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(KitContrast::ratio(c.ink, c.ground), c.ratio, 0.01);
    }
}

TEST(KitContrast, TheLegibleOpacityIsTheLeastThatHoldsOverBlackAndWhiteAndEverythingAbove) {
    const QColor darkPanel(9, 17, 17);
    const QColor lightPanel(246, 246, 247);
    struct Case {
        const char* name;
        QColor surface;
        std::vector<Ink> inks;
        double opacity;
    };
    // An ink's alpha matters as much as its colour: on the same light panel black at 217 needs
    // 0.51, and adding black at 148 lifts the answer to 0.81.
    const std::vector<Case> cases = {
        // Over white a thin dark panel is grey, and light text on grey is what fails first.
        {"light text on a dark panel", darkPanel, {{QColor(223, 228, 227), KitContrast::kBodyText}}, 0.65},
        // A light grey glyph passes over bare white and fails on the grey a half-thin panel makes:
        // only the opacities above the last failure count.
        {"a grey glyph on a dark panel",
         darkPanel,
         {{QColor(121, 130, 129), KitContrast::kLargeTextOrGlyph}},
         0.84},
        {"dark text on a light panel", lightPanel, {{QColor(0, 0, 0, 217), KitContrast::kBodyText}}, 0.51},
        {"the weakest ink decides",
         lightPanel,
         {{QColor(0, 0, 0, 217), KitContrast::kBodyText}, {QColor(0, 0, 0, 148), KitContrast::kBodyText}},
         0.81},
        {"an ink too faint even on the opaque panel",
         lightPanel,
         {{QColor(0, 0, 0, 66), KitContrast::kBodyText}},
         1},
        {"nothing to read", lightPanel, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double opacity = KitContrast::legibleOpacity(c.surface, c.inks);
        EXPECT_NEAR(opacity, c.opacity, 0.005);
        // Walking up to full opacity is what catches a ratio that passes at the returned value and
        // fails again higher up.
        for (double above = opacity; above <= 1.0; above += 0.01) {
            for (const QColor behind : {QColor(Qt::black), QColor(Qt::white)}) {
                QColor laid = c.surface;
                laid.setAlphaF(static_cast<float>(above));
                const QColor ground = KitContrast::composited(laid, behind);
                for (const auto& ink : c.inks) {
                    // An answer of 1 can mean that no opacity is enough, as for the ink at alpha
                    // 66, so there is no contrast to demand there.
                    if (opacity < 1) {
                        EXPECT_GE(KitContrast::ratio(ink.colour, ground), ink.needed) << "at " << above;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace ruzovired
