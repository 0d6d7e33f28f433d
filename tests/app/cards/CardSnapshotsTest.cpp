/*
 * Renders a fixed list of recording cards to PNG in both schemes, then checks that equal input
 * gives equal bytes and that the time bars end at the right column. `recordingCardPictures` pairs
 * a name with a maker, and both tests pass such a pair to `recordingCardRender`, which measures
 * the card and hands the maker on to `renderCard`. A maker builds a new widget at each call, so
 * two renders share no widget. The times and levels given to the cards are constants, which keeps
 * the wall clock out of the values shown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "app/cards/CardRendering.h"
#include "appearance/AppearanceService.h"
#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/cards/notes/HaloUpdatedView.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloSentView.h"
#include "halo/cards/recording/HaloStopView.h"
#include "halo/live/HaloLevelValues.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// `name` becomes the PNG's file name and the key `recordingCardImage` looks up, so a duplicate
// would overwrite a picture and hide the later entry. `make` runs more than once per picture and
// has to return a new widget each time.
struct CardPicture {
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// A card's picture at its own width, kept in the test output.
testing::CardRender recordingCardRender(const CardPicture& picture, ColorScheme scheme) {
    // A throwaway card is built just to read its hint; the render makes its own from the same
    // maker.
    const int width = picture.make()->sizeHint().width();
    return testing::renderCard(picture.name, picture.make, width, scheme);
}

HaloPill snapshotPill() {
    HaloPill pill;
    pill.title = "Weekly sync";
    pill.platform = ConferencingPlatform::zoom;
    pill.elapsedSeconds = 724;
    pill.readings = VUMeterReadings{ChannelReading::level(0.5F), ChannelReading::silent()};
    pill.isHoverContentVisible = true;
    return pill;
}

// Turns a typed setup step into an untyped maker. `configure` is stored by copy and runs on every
// new `View`, so it should hold its own data or refer to constants, as the maker outlives the call
// that made it.
template <typename View, typename Configure>
std::function<std::unique_ptr<QWidget>()> cardMaker(Configure configure) {
    return [configure] {
        auto view = std::make_unique<View>();
        configure(*view);
        // The explicit conversion gives the lambda the pointer type that `renderCard` takes;
        // `QWidget` has a virtual destructor, so the concrete view is still destroyed in full.
        return std::unique_ptr<QWidget>(std::move(view));
    };
}

// A fixed present for the auto-stop notes: their deadline is given relative to it, so the time
// left is the same in each run.
const HaloAutoStopNoteView::Instant kSnapshotNow{std::chrono::seconds(1'800'000'000)};

std::vector<CardPicture> recordingCardPictures() {
    std::vector<CardPicture> pictures;
    pictures.push_back(
        {"pill", cardMaker<HaloPillView>([](HaloPillView& view) { view.setValue(snapshotPill(), {}); })});
    pictures.push_back({"pill-warning-hovered", cardMaker<HaloPillView>([](HaloPillView& view) {
                            HaloPill pill = snapshotPill();
                            pill.marker = HaloPill::Marker::orvik;
                            pill.silentChannel = SilentChannelAlert::Channel::them;
                            pill.isHovered = true;
                            view.setValue(pill, {});
                        })});
    pictures.push_back(
        {"stop-ask", cardMaker<HaloStopView>([](HaloStopView& view) {
             view.setValue(HaloStop{"Weekly sync", 3725, HaloStopStage::ask, true, {}, {}, {}}, {});
         })});
    pictures.push_back(
        {"stop-confirm", cardMaker<HaloStopView>([](HaloStopView& view) {
             view.setValue(HaloStop{"Weekly sync", 3725, HaloStopStage::confirm, true, {}, {}, {}}, {});
         })});
    pictures.push_back(
        {"sent-saved", cardMaker<HaloSentView>([](HaloSentView& view) { view.setValue(true); })});
    pictures.push_back({"auto-stop", cardMaker<HaloAutoStopNoteView>([](HaloAutoStopNoteView& view) {
                            // With 400 ms left the bar test below expects a tenth of the width, so
                            // a full bar stands for 4 s. A change to this offset needs a change to
                            // that case's fraction.
                            view.setValue({"Zoom call ended", kSnapshotNow + 400ms, kSnapshotNow, false, {}});
                        })});
    pictures.push_back({"auto-stop-hover", cardMaker<HaloAutoStopNoteView>([](HaloAutoStopNoteView& view) {
                            view.setValue({"Meeting ended", kSnapshotNow + 7s, kSnapshotNow, true, {}});
                        })});
    pictures.push_back({"updated-row", cardMaker<HaloUpdatedView>([](HaloUpdatedView& view) {
                            view.setValue({HaloUpdatedNote{"2.5.0", {}}, {}, {}});
                        })});
    pictures.push_back({"updated-card", cardMaker<HaloUpdatedView>([](HaloUpdatedView& view) {
                            // The function's 0.62 is the share of the width that the bar test
                            // expects for this card.
                            view.setValue({HaloUpdatedNote{"2.5.0",
                                                           {"Recordings resume after a short network drop",
                                                            "The pill shows both channels' levels"}},
                                           [] { return 0.62; },
                                           {}});
                        })});
    return pictures;
}

TEST(RecordingCardPictures, EachCardRendersInLightAndDarkTheSameBytesTwice) {
    for (const auto& picture : recordingCardPictures()) {
        std::vector<QByteArray> schemes;
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(picture.name + (scheme == ColorScheme::light ? " light" : " dark"));
            const auto first = recordingCardRender(picture, scheme);
            const auto second = recordingCardRender(picture, scheme);
            // This assertion ends the test when a render gave no bytes, so `schemes` holds both
            // entries by the time they are indexed.
            ASSERT_FALSE(first.png.isEmpty());
            EXPECT_EQ(first.png, second.png);
            schemes.push_back(first.png);
        }
        EXPECT_NE(schemes[0], schemes[1]) << picture.name << ": light and dark differ";
    }
}

// The first column, scanning right along a row, whose colour leaves the colour at `from`.
int recordingCardEdge(const QImage& image, int row, int from) {
    const QColor start = image.pixelColor(from, row);
    for (int x = from; x < image.width(); ++x) {
        const QColor here = image.pixelColor(x, row);
        // The three channel differences are summed and up to 12 counts as the same colour: four
        // steps in each channel (4 + 4 + 4) still pass, while 5 + 4 + 4 = 13 marks the edge.
        if (std::abs(here.red() - start.red()) + std::abs(here.green() - start.green()) +
                std::abs(here.blue() - start.blue()) >
            12) {
            return x;
        }
    }
    // With no change of colour the width comes back, which reads as a completely filled bar.
    return image.width();
}

QImage recordingCardImage(const std::string& name, ColorScheme scheme) {
    for (const auto& picture : recordingCardPictures()) {
        if (picture.name == name) {
            return recordingCardRender(picture, scheme).image;
        }
    }
    // An unknown name gives a null image, whose width is 0, so a renamed card fails the checks
    // instead of passing unnoticed.
    return {};
}

TEST(RecordingCardPictures, TheBarsOfTheNotesEndWhereTheirTimeLeftSays) {
    struct Case {
        std::string name;
        double fraction;
        // The card's rounded corner, skipped before scanning (in points).
        int scanFrom;
    };
    for (const auto& c : std::vector<Case>{{"updated-card", 0.62, 30}, {"auto-stop", 0.1, 20}}) {
        SCOPED_TRACE(c.name);
        const QImage image = recordingCardImage(c.name, ColorScheme::dark);
        ASSERT_FALSE(image.isNull());
        // The second row from the bottom lies in the last point of the card, as a point is two
        // pixels high; the bar is looked for there.
        const int row = image.height() - 2;
        // The scan start is in points and the image in pixels, hence the factor 2. It has to fall
        // on the filled part of the bar, since its colour is the reference.
        const int edge = recordingCardEdge(image, row, c.scanFrom * 2);
        // Three pixels of tolerance are one and a half points. For the 784 pixel wide
        // "updated-card", 0.62 gives 486.08, so columns 484 to 489 pass.
        EXPECT_NEAR(edge, c.fraction * image.width(), 3);
    }
    EXPECT_EQ(recordingCardImage("updated-card", ColorScheme::light).width(), 392 * 2);
}

}  // namespace
}  // namespace ruzovired
