/*
 * Compares the heights HaloMenuTextBlock reports with those of QFontMetrics, for plain strings and
 * for emphasised runs. Blocks are built anew for repeated questions, so a measurement kept between
 * them has to give the same answer.
 */
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>

#include "chrome/KitFonts.h"
#include "menubar/HaloMenuTextBlock.h"

namespace ruzovired::testing {
namespace {

const QString textBlockSample =
    QStringLiteral("Could not reach Orvik: the connection timed out while the recording was being sent.");

// Text, font and width vary around the same sample, so a kept measurement looked up by too few of
// the three would return another case's height.
TEST(HaloMenuTextBlock, KeptMeasurementsFollowTheTextTheFontAndTheWidth) {
    const QFont small = KitFonts::font(12);
    const QFont large = KitFonts::font(16);
    struct Case {
        const char* name;
        QString text;
        QFont font;
        double width;
    };
    const std::vector<Case> cases{
        {"one line", QStringLiteral("Recording"), small, 256},
        {"wrapping at the menu's width", textBlockSample, small, 256},
        {"narrower, more lines", textBlockSample, small, 120},
        {"a larger font, more lines", textBlockSample, large, 256},
        {"an ampersand stays a character", QStringLiteral("R&D & sales"), small, 256},
    };
    for (const auto& c : cases) {
        // The height of 1 << 20 leaves ample room for wrapping, and without Qt::TextShowMnemonic
        // the ampersand in "R&D" is measured as a character.
        const double expected =
            QFontMetrics(c.font)
                .boundingRect(QRect(0, 0, int(c.width), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, c.text)
                .height();
        EXPECT_EQ(HaloMenuTextBlock(c.text, c.font, c.width).height(), expected) << c.name;
        EXPECT_EQ(HaloMenuTextBlock(c.text, c.font, c.width).height(), expected)
            << c.name << ", measured again";
    }
}

TEST(HaloMenuTextBlock, EmphasisedTextWrapsLikeItsPlainReading) {
    const QFont font = KitFonts::font(11.5);
    const EmphasisedText runs{{"This computer is recording.", true},
                              {" " + textBlockSample.toStdString(), false}};
    const HaloMenuTextBlock wide(runs, font, 254);
    const HaloMenuTextBlock narrow(runs, font, 120);
    // Taller than one line of the font means that the runs did wrap, even at the wider setting.
    EXPECT_GT(wide.height(), QFontMetrics(font).height());
    EXPECT_GT(narrow.height(), wide.height());
    EXPECT_EQ(HaloMenuTextBlock(runs, font, 254).height(), wide.height());
}

}  // namespace
}  // namespace ruzovired::testing
