/*
 * Renders the small square company mark to images and compares pixels, without a window for anyone
 * to look at. A mark goes through one helper that builds the view anew for each snapshot, so two
 * images can be compared exactly. Colours are checked against the identity ramp, which maps an
 * index and an appearance to a tint. The rendered marks are also written to a folder for viewing
 * by eye, which has no bearing on the result.
 */
#include <gtest/gtest.h>

#include <QtCore/QDir>

#include "app/kit/KitRendering.h"
#include "library/marks/CompanyMarkView.h"
#include "library/marks/IdentityRamp.h"

namespace ruzovired {
namespace {

// The snapshot helper calls the factory to make the view, so the mark and the lookup are captured
// by value. Without a lookup argument, the view gets a default-constructed one.
QImage markImage(MeetingsList::Mark mark, ColorScheme scheme, CompanyMarkView::ImageLookup lookup = {}) {
    return testing::snapshotImage([mark, lookup] { return std::make_unique<CompanyMarkView>(mark, lookup); },
                                  CompanyMarkView::kSide, scheme);
}

// Where the views are kept to look at, beside the test's working folder.
void keepMarkImage(const QImage& image, const QString& name) {
    // QImage::save does not create folders, so the path is made first. Neither result is checked:
    // failing to write a picture does not fail a test.
    QDir().mkpath(QStringLiteral("library-snapshots"));
    image.save(QStringLiteral("library-snapshots/") + name + QStringLiteral(".png"));
}

TEST(IdentityRamp, EveryIndexSelectsATintOfTheSixRamps) {
    // Indexes wrap around the six ramps in both directions: 6 lands on 0 and -1 on 5. A plain %
    // would leave -1 negative in C++, so the negative side needs its own check.
    EXPECT_EQ(IdentityRamp::tint(6, false), IdentityRamp::tint(0, false));
    EXPECT_EQ(IdentityRamp::tint(-1, true), IdentityRamp::tint(5, true));
    EXPECT_EQ(IdentityRamp::tint(0, false).bg.name(), "#feebd6");
    EXPECT_EQ(IdentityRamp::tint(5, true).fg.name(), "#c3d5d6");
    EXPECT_NE(IdentityRamp::tint(2, false), IdentityRamp::tint(2, true));
}

TEST(CompanyMarkView, ALogoWithoutItsImageIsDrawnExactlyAsItsInitials) {
    const MeetingsList::Initials initials{.letter = "A", .rampIndex = 2};
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto asInitials = markImage(initials, scheme);
        // The lookup answers that it has no image, so the view must draw the fallback initials;
        // equality is exact, with no tolerance.
        const auto asLogo =
            markImage(MeetingsList::Logo{.url = "https://x.example/a.png", .fallback = initials}, scheme,
                      [](const std::string&) { return std::nullopt; });
        ASSERT_FALSE(asInitials.isNull());
        EXPECT_EQ(asInitials, asLogo);
        // The tile's middle column carries the tint, its corner stays clear.
        const auto tint = IdentityRamp::tint(2, scheme == ColorScheme::dark);
        EXPECT_TRUE(testing::near(asInitials.pixelColor(asInitials.width() / 2, 6), tint.bg, 3));
    }
}

TEST(CompanyMarkView, EachMarkRendersInBothAppearancesAndAWideLogoIsCropped) {
    // Three times as wide as high, so fitting it into a square by width would cover just a third
    // of the height.
    QImage wide(60, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const auto lookup = [wide](const std::string&) -> std::optional<QImage> { return wide; };
    const struct {
        const char* name;
        MeetingsList::Mark mark;
    } marks[] = {
        {"initials", MeetingsList::Initials{.letter = "Q", .rampIndex = 4}},
        {"logo",
         MeetingsList::Logo{.url = "https://x.example/w.png", .fallback = {.letter = "W", .rampIndex = 1}}},
        {"orvik", MeetingsList::Orvik{}},
        {"call", MeetingsList::Call{}},
    };
    for (const auto& m : marks) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(m.name);
            const auto image = markImage(m.mark, scheme, lookup);
            ASSERT_FALSE(image.isNull());
            keepMarkImage(image,
                          QString::fromUtf8(m.name) + (scheme == ColorScheme::dark ? "-dark" : "-light"));
            // The second image comes from a newly built view, so the drawing may not depend on
            // state left from an earlier one.
            EXPECT_EQ(image, markImage(m.mark, scheme, lookup)) << "drawing is repeatable";
        }
    }
    // The red logo fills the whole height: no letterbox above or below its middle.
    const auto logo = markImage(marks[1].mark, ColorScheme::light, lookup);
    EXPECT_TRUE(testing::near(logo.pixelColor(logo.width() / 2, 4), QColor(Qt::red), 40));
    // The brand tile keeps its amber in dark appearance.
    const auto brand = markImage(MeetingsList::Orvik{}, ColorScheme::dark);
    EXPECT_TRUE(
        testing::near(brand.pixelColor(6, brand.height() / 2), QColor::fromRgbF(0.902, 0.604, 0.141), 4));
}

}  // namespace
}  // namespace ruzovired
