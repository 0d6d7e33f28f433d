/*
 * Builds the shared card widgets and checks what they show, how large they are and which callback
 * a click runs. The helpers ahead of the first test supply a fixed instant, an avatar cache
 * answered from memory and a ready who-line value, so the who-line tests depend on neither a
 * network nor the current time. Texts and sizes are read back through the widgets' accessors,
 * while the armed dot is judged by its rendered pixels. Every test creates its own widgets, so no
 * state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QBoxLayout>

#include "app/cards/CardRendering.h"
#include "common/EventLoopWait.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloAvatar.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloOpenChip.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// sys_days counts in UTC, so this is 13:05 UTC. It reads as "13:05" in the expected texts because
// piecesWho passes the UTC calendar.
const HaloWhoLine::Instant kPiecesAcknowledged =
    std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(13) + std::chrono::minutes(5);

// Encodes a real PNG in memory, so the cache receives bytes that an image decoder accepts. The
// buffer writes into bytes, which must therefore be declared first and outlive it.
std::string piecesPng() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A cache whose every https address answers with a small red picture.
std::unique_ptr<AvatarImageCache> piecesAvatars() {
    // The fetch ignores its arguments and answers 200 with the picture each time. The path
    // callback finds nothing for any path, so a picture can't come from there.
    return std::make_unique<AvatarImageCache>(
        std::nullopt,
        [](const std::string&, std::uint64_t, std::stop_token) -> HttpsGet::Result {
            return HttpsGet::Response{200, piecesPng()};
        },
        [](const std::filesystem::path&) -> std::optional<std::string> { return std::nullopt; });
}

// The braces fill the value by position, workspace before identity, although the parameters run
// the other way round.
HaloWhoLine::Value piecesWho(std::optional<RuzoviredIdentity> identity, std::optional<std::string> workspace,
                             std::optional<HaloWhoLine::Instant> acknowledged) {
    return {std::move(workspace),        std::move(identity),       acknowledged,
            *ZoneCalendar::named("UTC"), HaloAvatar::Style::accent, 18};
}

// One widget goes through all five states in turn, so anything left over from the previous state
// fails here too. Names made of blanks count as no account and hide the line just as missing ones
// do.
TEST(SharedCardPieces, TheWhoLineShowsWhatItHasAndHidesWithNothing) {
    struct Case {
        const char* name;
        HaloWhoLine::Value value;
        bool shown;
        bool account;
        std::optional<std::string> acknowledgement;
    };
    const std::vector<Case> whoLineStates{
        {"nothing", piecesWho(std::nullopt, std::nullopt, std::nullopt), false, false, std::nullopt},
        {"blank names", piecesWho(RuzoviredIdentity{" ", " ", std::nullopt}, "  ", std::nullopt), false,
         false, std::nullopt},
        {"account only", piecesWho(RuzoviredIdentity{"Ada", "ada@x.io", std::nullopt}, "Acme", std::nullopt),
         true, true, std::nullopt},
        {"acknowledgement only", piecesWho(std::nullopt, std::nullopt, kPiecesAcknowledged), true, false,
         "Consent acknowledged 13:05"},
        {"both", piecesWho(std::nullopt, "Acme", kPiecesAcknowledged), true, true,
         "Consent acknowledged 13:05"},
    };
    // The host is the line's Qt parent and deletes it. It has to be shown, because isVisible is
    // true only while every ancestor is visible.
    QWidget host;
    auto* line = new HaloWhoLine(nullptr, &host);
    host.show();
    for (const auto& c : whoLineStates) {
        line->setValue(c.value);
        EXPECT_EQ(line->isVisible(), c.shown) << c.name;
        // isVisibleTo(line) ignores whether the line itself is on screen, so it tests the part's
        // own state.
        EXPECT_EQ(line->account()->isVisibleTo(line), c.account) << c.name;
        EXPECT_EQ(line->avatar()->isVisibleTo(line), c.account) << c.name;
        EXPECT_EQ(line->acknowledged()->isVisibleTo(line), c.acknowledgement.has_value()) << c.name;
        EXPECT_EQ(HaloWhoLine::acknowledgement(c.value), c.acknowledgement) << c.name;
    }
}

TEST(SharedCardPieces, TheWhoLineCutsALongAccountInTheMiddleOnOneLine) {
    HaloWhoLine line(nullptr);
    line.setValue(
        piecesWho(RuzoviredIdentity{std::nullopt, std::string(80, 'a') + "@example.com", std::nullopt},
                  "A very long workspace name that keeps going", kPiecesAcknowledged));
    // The address alone has 92 characters, 80 plus the 12 of "@example.com", and the workspace
    // name follows it, so 360 pixels can't hold it all.
    line.resize(360, line.sizeHint().height());
    line.show();
    const QString shown = line.account()->displayedText();
    EXPECT_EQ(line.account()->elideMode(), Qt::ElideMiddle);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("keeps going"))) << "cut in the middle, its end kept";
    EXPECT_EQ(line.account()->height(), line.account()->sizeHint().height()) << "one line";
    EXPECT_EQ(line.acknowledged()->displayedText(), QStringLiteral("Consent acknowledged 13:05"))
        << "the acknowledgement is never cut";
}

TEST(SharedCardPieces, TheWhoLineShowsThePictureOnceTheCacheHasIt) {
    // Declared before the line and so destroyed after it, which keeps the raw pointer handed to
    // the line valid.
    const auto avatars = piecesAvatars();
    HaloWhoLine line(avatars.get());
    line.setValue(piecesWho(RuzoviredIdentity{"Ada Lovelace", "ada@x.io", "https://cdn.example.com/ada.png"},
                            "Acme", std::nullopt));
    // Read straight after setValue, before the test has waited for the fetch to deliver.
    EXPECT_FALSE(line.avatar()->hasImage()) << "the initials show while the picture loads";
    EXPECT_EQ(line.avatar()->initials(), QStringLiteral("AL"));
    EXPECT_TRUE(testing::waitUntil([&] { return line.avatar()->hasImage(); }));
}

TEST(SharedCardPieces, TheOpenChipTakesClicksOnItsCapsuleOnly) {
    int opened = 0;
    HaloOpenChip chip(HaloOpenChip::countText(1), [&] { ++opened; });
    chip.resize(chip.sizeHint());
    chip.show();
    EXPECT_EQ(chip.text(), QStringLiteral("1 open"));
    EXPECT_EQ(chip.height(), HaloOpenChip::kHeight);
    const QFontMetricsF metrics(HaloChrome::chip());
    // The expected width is the leading gap, 16 and the advance of the text. The tolerance of 1
    // absorbs rounding to whole pixels.
    EXPECT_NEAR(chip.width(), HaloOpenChip::kLeadingGap + 16 + metrics.horizontalAdvance(chip.text()), 1);
    testing::clickCardAt(chip, QPointF(2, 10));
    EXPECT_EQ(opened, 0) << "the leading gap is not the chip";
    testing::clickCardAt(chip, chip.capsule().center());
    EXPECT_EQ(opened, 1);
}

TEST(SharedCardPieces, AnAnswerRowKeepsItsButtonsForTheSameTitles) {
    std::vector<std::string> fired;
    HaloAnswerRow row;
    // tag is captured by copy because the parameter ends with this call, while the button actions
    // run later. fired can be captured by reference, since it is declared before the row and
    // outlives it.
    const auto answers = [&](const std::string& tag) {
        return std::vector<HaloNudgeAnswer>{
            {"Record", HaloButton::Kind::prominent, [&fired, tag] { fired.push_back("record " + tag); }},
            {"Not now", HaloButton::Kind::quiet, [&fired, tag] { fired.push_back("skip " + tag); }}};
    };
    row.setAnswers(answers("first"));
    const auto before = row.buttons();
    row.setAnswers(answers("second"));
    // The buttons themselves are compared, not their titles, so rebuilding equal-looking ones
    // would fail. The click below then shows that the kept button runs the second action instead
    // of the first.
    EXPECT_EQ(row.buttons(), before) << "same titles and kinds keep the buttons";
    row.button("Record")->click();
    EXPECT_EQ(fired, std::vector<std::string>{"record second"}) << "the newest action runs";
    // A new title and a smaller count force a different set of buttons. The braces leave the
    // action empty, and a click on it must pass quietly.
    row.setAnswers({{"Record now", HaloButton::Kind::prominent, {}}});
    ASSERT_EQ(row.buttons().size(), 1u);
    EXPECT_EQ(row.buttons()[0]->text(), QStringLiteral("Record now"));
    row.buttons()[0]->click();
    EXPECT_EQ(fired.size(), 1u) << "an empty action does nothing";
}

TEST(SharedCardPieces, AParagraphWrapsInFullWithItsLineSpacing) {
    HaloParagraph paragraph({HaloChrome::disclosure(), LibraryPalette::contentMuted(),
                             HaloChrome::disclosure(), LibraryPalette::content(), 4});
    paragraph.setRuns(emphasised("**Lead sentence.** " + std::string(40, 'w') + " and more words after it"));
    const int oneLine = QFontMetricsF(HaloChrome::disclosure()).height();
    const int lines = paragraph.lineCount(200);
    EXPECT_GE(lines, 2);
    // Lines have one gap fewer than their number, so three lines take 3 * oneLine + 2 * 4. The
    // tolerance grows with the line count because storing the font height in an int can cut a
    // fraction off each line.
    EXPECT_NEAR(paragraph.heightForWidth(200), lines * oneLine + (lines - 1) * 4, lines + 2);
    EXPECT_EQ(paragraph.plainText(), "Lead sentence. " + std::string(40, 'w') + " and more words after it");
}

TEST(SharedCardPieces, TheArmedDotIsAnEightPixelAccentCircle) {
    const auto render = testing::renderCard(
        "armed-dot", [] { return std::make_unique<HaloArmedDot>(); }, HaloDot::kDiameter, ColorScheme::dark);
    ASSERT_FALSE(render.image.isNull());
    // The eight-pixel dot comes out as 16 by 16, two image pixels to each widget pixel. The pixel
    // at (8, 8) lies in the middle, away from the blended edge.
    EXPECT_EQ(render.image.size(), QSize(16, 16));
    EXPECT_TRUE(testing::near(render.image.pixelColor(8, 8), LibraryPalette::accent().dark()));
}

TEST(SharedCardPieces, TheQuestionFrameIs392WideAndAsTallAsItsBody) {
    HaloQuestionFrame frame;
    EXPECT_EQ(frame.sizeHint().width(), HaloQuestionFrame::kWidth);
    const int empty = frame.sizeHint().height();
    // The height with an empty body is the baseline to which the last check adds the paragraph.
    EXPECT_EQ(empty, HaloQuestionFrame::kHeaderHeight + 2 + 14);
    auto* paragraph = new HaloParagraph({HaloChrome::disclosure(), LibraryPalette::contentMuted(),
                                         HaloChrome::disclosure(), LibraryPalette::content(), 4});
    paragraph->setPlainText(std::string(600, 'x'));
    frame.body()->addWidget(paragraph);
    // Measured at once, before the event loop has carried the change up through the nested layouts.
    forgetMeasuredSizes(frame);
    // The paragraph wraps in the frame's width less 32, so for the 392 of the test's name its
    // height is taken at 360.
    EXPECT_EQ(frame.sizeHint().height(), empty + paragraph->heightForWidth(HaloQuestionFrame::kWidth - 32));
}

}  // namespace
}  // namespace ruzovired
