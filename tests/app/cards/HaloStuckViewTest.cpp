/*
 * Checks the card about recordings that could not be sent, from its wording up to its rendered
 * image. One builder makes a library row with a failed count; the content functions turn that into
 * a headline, a detail text, a spoken label and a list of answers, and the view shows the same
 * content. The view tests click the buttons, replace the value on a live card and go through
 * present. Size and PNG comparisons cover wrapping, the two colour schemes and the shorter answer
 * list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CardRendering.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/stuck/HaloStuckContent.h"
#include "halo/cards/stuck/HaloStuckView.h"
#include "library/LibraryCopy.h"

namespace ruzovired {
namespace {

using testing::renderCard;

// Each call gives the row a new random id, so two recordings built from the same arguments still
// differ in it. The failed count sits beside the row and is independent of it: it drives the
// headline, while the row supplies the title and the detail.
HaloStuckRecording stuckRecording(std::int64_t failedCount = 1,
                                  std::optional<std::string> reason = std::nullopt,
                                  bool remintRefused = false) {
    LibraryRow row{Uuid::random()};
    row.title = "Weekly sync";
    // The subtitle has a middle dot of its own, so a detail text holds two: the one that joins it
    // to the title and this one.
    row.subtitle = "Tue 3 Mar, 14:00 · 32 min";
    row.reason = std::move(reason);
    row.isRemintRefused = remintRefused;
    return HaloStuckRecording{row, failedCount};
}

struct StuckHeadlineCase {
    std::int64_t failedCount;
    const char* headline;
};

// Anything below two, including zero and negative counts, is worded as one recording, so the card
// never says "0 recordings" or shows a minus sign.
TEST(HaloStuckCard, TheHeadlineCountsOneUpToOneAndThePluralFromTwo) {
    const std::vector<StuckHeadlineCase> cases = {
        {0, "Orvik couldn't send 1 recording"},    {1, "Orvik couldn't send 1 recording"},
        {-3, "Orvik couldn't send 1 recording"},   {2, "Orvik couldn't send 2 recordings"},
        {12, "Orvik couldn't send 12 recordings"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(HaloStuckContent::headline(each.failedCount), each.headline) << each.failedCount;
        // The headline built through make must agree with the one from the direct call.
        EXPECT_EQ(HaloStuckContent::make(stuckRecording(each.failedCount)).headlineText, each.headline);
    }
}

struct StuckDetailCase {
    const char* label;
    std::optional<std::string> reason;
    std::string detail;
};

// The detail starts with a separator because the title comes before it. A missing and an empty
// reason both end after the subtitle; any other reason follows the sentence about the recording
// being safe. A full stop is added only when the reason has no end mark, so "why?" stays as it is
// and text that already ends in a full stop does not get a second one.
TEST(HaloStuckCard, TheDetailEndsAfterTheSubtitleUnlessAReasonFollowsAndEveryReasonEndsASentence) {
    const std::string safe =
        " \u00B7 Tue 3 Mar, 14:00 \u00B7 32 min. The recording is safe on this computer; ";
    const std::vector<StuckDetailCase> cases = {
        {"no reason", std::nullopt, " \u00B7 Tue 3 Mar, 14:00 \u00B7 32 min."},
        {"an empty reason", std::string(), " \u00B7 Tue 3 Mar, 14:00 \u00B7 32 min."},
        {"the generic reason", LibraryCopy::givenUpReason(std::nullopt),
         safe + "Orvik gave up sending this recording."},
        {"the consent record gone", LibraryCopy::givenUpReason("re-arm impossible: no usable authorization"),
         safe + "the meeting's consent record is no longer on this computer."},
        {"refused after a count of tries", LibraryCopy::givenUpReason("abandoned 5 times; giving up"),
         safe + "Orvik refused it after 5 tries."},
        {"refused without a count", LibraryCopy::givenUpReason("attempts exhausted"),
         safe + "Orvik refused it too many times."},
        {"parked by the election", std::string(LibraryCopy::parkedElectionReason),
         safe + "Orvik never answered which computer should send it."},
        {"already sentences of its own", std::string(LibraryCopy::remintRefusedReason),
         safe + "Orvik can't re-link this recording to its meeting. Export it or delete it."},
        {"a question", std::string("why?"), safe + "why?"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(HaloStuckContent::detailAfterTitle(stuckRecording(1, each.reason).row), each.detail)
            << each.label;
    }
}

// The label is the headline, a full stop and a space, then title and detail. An empty title is not
// skipped, which leaves two spaces before the separator: one from the join and one that opens the
// detail.
TEST(HaloStuckCard, TheSpokenLabelJoinsHeadlineTitleAndDetailEvenForAnEmptyTitle) {
    auto stuck = stuckRecording(2);
    EXPECT_EQ(HaloStuckContent::make(stuck).spokenLabel,
              "Orvik couldn't send 2 recordings. Weekly sync \u00B7 Tue 3 Mar, "
              "14:00 \u00B7 32 min.");
    stuck.row.title.clear();
    EXPECT_EQ(HaloStuckContent::make(stuck).spokenLabel,
              "Orvik couldn't send 2 recordings.  \u00B7 Tue 3 Mar, 14:00 \u00B7 "
              "32 min.");
}

struct StuckAnswersCase {
    const char* label;
    bool remintRefused;
    std::vector<std::string> titles;
    std::vector<HaloButton::Kind> kinds;
};

// When re-linking is refused, the retry answer goes away and Open Meetings moves up from quiet to
// prominent, so the first answer is prominent in both cases. Later stays last as a ghost button
// and is the only trailing one.
TEST(HaloStuckCard, ARefusedRemintDropsRetryAndMakesOpenMeetingsProminent) {
    using Kind = HaloButton::Kind;
    const std::vector<StuckAnswersCase> cases = {
        {"retry possible",
         false,
         {"Retry upload", "Open Meetings\u2026", "Later"},
         {Kind::prominent, Kind::quiet, Kind::ghost}},
        {"remint refused", true, {"Open Meetings\u2026", "Later"}, {Kind::prominent, Kind::ghost}},
    };
    for (const auto& each : cases) {
        const auto content = HaloStuckContent::make(stuckRecording(1, std::nullopt, each.remintRefused));
        EXPECT_EQ(content.answerTitles(), each.titles) << each.label;
        std::vector<Kind> kinds;
        for (const auto& answer : content.answers) {
            kinds.push_back(answer.kind);
            EXPECT_EQ(answer.trailing, answer.title == "Later") << each.label;
        }
        EXPECT_EQ(kinds, each.kinds) << each.label;

        // The view has to show the same titles in the same order as the content, so a new one is
        // built for each case.
        HaloStuckView view;
        view.setValue(stuckRecording(1, std::nullopt, each.remintRefused), {});
        std::vector<std::string> shown;
        for (const auto* button : view.buttons()) {
            shown.push_back(button->text().toStdString());
        }
        EXPECT_EQ(shown, each.titles) << each.label;
    }
}

TEST(HaloStuckCard, EachButtonFiresItsOwnAnswerOnceAndANewValueKeepsTheButtons) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onRetry = [&] { fired.push_back("retry"); };
    answers.onOpenMeetings = [&] { fired.push_back("open"); };
    answers.onLater = [&] { fired.push_back("later"); };
    HaloStuckView view;
    view.setValue(stuckRecording(), answers);
    // A copy of the pointers, compared below to prove that the second setValue updates the buttons
    // in place.
    const auto buttons = view.buttons();
    for (auto* button : buttons) {
        button->click();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"retry", "open", "later"}));

    // Only onRetry is set here, and only the first button is clicked afterwards. It must reach the
    // new callback, which shows that a kept button does not hold on to its old answer.
    HaloAnswers next;
    next.onRetry = [&] { fired.push_back("retry again"); };
    view.setValue(stuckRecording(3), next);
    EXPECT_EQ(view.buttons(), buttons) << "the same buttons, updated in place";
    view.buttons().front()->click();
    EXPECT_EQ(fired.back(), "retry again");
    EXPECT_EQ(view.headlineLabel().text().toStdString(), "Orvik couldn't send 3 recordings");
    // The expected label comes from a separately built recording with another id, so the id must
    // not show up in it.
    EXPECT_EQ(view.accessibleName().toStdString(), HaloStuckContent::make(stuckRecording(3)).spokenLabel);
}

TEST(HaloStuckCard, TheControllerValueReachesTheCardThroughPresent) {
    int laters = 0;
    HaloCardInput input;
    input.kind = HaloRootKind::stuck;
    // The reason has no end mark, so the body closes it as "no network.". The refusal flag also
    // removes the retry button, but Later is still the last one, which is what the click below
    // relies on.
    input.surface = HaloSurface(stuckRecording(2, std::string("no network"), true));
    input.answers.onLater = [&] { ++laters; };
    HaloStuckView view;
    view.present(input);
    EXPECT_EQ(view.content().headlineText, "Orvik couldn't send 2 recordings");
    EXPECT_EQ(view.bodyText().plainText(),
              "Weekly sync \u00B7 Tue 3 Mar, 14:00 \u00B7 32 min. The recording is safe on "
              "this computer; no network.");
    view.buttons().back()->click();
    EXPECT_EQ(laters, 1);
}

// Both a long title and a long reason are used, since both flow into the one body text. The width
// must stay at 392 and the extra lines may only add height.
TEST(HaloStuckCard, ALongTextWrapsAndGrowsTheCardDownwardsAt392Wide) {
    HaloStuckView shortCard;
    shortCard.setValue(stuckRecording(), {});
    auto stuck = stuckRecording(1, std::string("the server kept refusing the recording after many tries "
                                               "over several days and said no more"));
    stuck.row.title =
        "A meeting title that goes on and on about the quarterly "
        "planning of several teams";
    HaloStuckView longCard;
    longCard.setValue(stuck, {});
    EXPECT_EQ(shortCard.sizeHint().width(), 392);
    EXPECT_EQ(longCard.sizeHint().width(), 392);
    EXPECT_GT(longCard.sizeHint().height(), shortCard.sizeHint().height() + 30);
    const auto image = renderCard(
                           "stuck-long",
                           [&] {
                               auto view = std::make_unique<HaloStuckView>();
                               view->setValue(stuck, {});
                               return view;
                           },
                           392, ColorScheme::light)
                           .image;
    // The render has two pixels per layout unit, so its height is twice the size hint. A mismatch
    // would mean that the rendered card and the measured one are laid out differently.
    EXPECT_EQ(image.height(), longCard.sizeHint().height() * 2);
}

TEST(HaloStuckCard, RendersInLightAndDarkAndTheSameValueGivesTheSameBytes) {
    // Every call builds a recording with a new random id. The repeated renders must still match
    // byte for byte, so nothing drawn may depend on that id.
    const auto make = [] {
        auto view = std::make_unique<HaloStuckView>();
        view->setValue(stuckRecording(2, std::string("Orvik gave up sending this recording")), {});
        return view;
    };
    const auto light = renderCard("stuck", make, 392, ColorScheme::light).png;
    const auto dark = renderCard("stuck", make, 392, ColorScheme::dark).png;
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    EXPECT_NE(light, dark);
    EXPECT_EQ(renderCard("stuck", make, 392, ColorScheme::light).png, light);
    EXPECT_EQ(renderCard("stuck", make, 392, ColorScheme::dark).png, dark);
    const auto refused = renderCard(
                             "stuck-remint-refused",
                             [] {
                                 auto view = std::make_unique<HaloStuckView>();
                                 view->setValue(stuckRecording(1, std::nullopt, true), {});
                                 return view;
                             },
                             392, ColorScheme::dark)
                             .png;
    // Both images use the dark scheme, so this compares content: here a count of one, no reason
    // and two answers, against a count of two, a reason and three answers.
    EXPECT_NE(refused, dark);
}

}  // namespace
}  // namespace ruzovired
