/*
 * Checks the permission card, first as plain content and then as a widget. The health reason
 * selects the headline, the primary answer and the sentence, and a meeting title together with the
 * seconds to its start puts a lead-in before that sentence. The view tests pass a prompt through
 * present or setValue, click the answers and read the labels back. The rest measure the card's
 * fixed width and growing height, and compare rendered PNG bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CardRendering.h"
#include "halo/cards/permission/HaloPermissionContent.h"
#include "halo/cards/permission/HaloPermissionView.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"

namespace ruzovired {
namespace {

using testing::renderCard;

// The expected sentences are spelled out here instead of being taken from userFacingSentence, so a
// change of wording there makes these tests fail.
const char* const kPermissionMicSentence =
    "Microphone access is off \u2014 open the sound settings to allow Orvik.";
const char* const kPermissionCallSentence =
    "Call audio is off \u2014 open the sound settings to allow Orvik.";

struct PermissionWordingCase {
    const char* label;
    HealthReason reason;
    const char* headline;
    // In display order, with the primary answer first.
    std::vector<std::string> answers;
    std::string sentence;
};

// With neither title nor seconds the body is the bare sentence, which keeps these cases about the
// reason alone. diskLow stands for the reasons without wording of their own: it gets the
// microphone headline and answers but keeps its own sentence. The spoken label is the headline, a
// full stop and a space, then the body.
TEST(HaloPermissionCard, TheReasonChoosesTheHeadlineThePrimaryAnswerAndTheSentence) {
    const std::vector<PermissionWordingCase> cases = {
        {"call audio",
         HealthReason::audioCapturePermissionMissing,
         "Orvik can't hear the other side of the call",
         {"Allow", "Don't record"},
         kPermissionCallSentence},
        {"microphone",
         HealthReason::micPermissionMissing,
         "Orvik needs microphone access",
         {"Open Settings", "Don't record"},
         kPermissionMicSentence},
        {"any other reason",
         HealthReason::diskLow,
         "Orvik needs microphone access",
         {"Open Settings", "Don't record"},
         std::string(userFacingSentence(HealthReason::diskLow))},
    };
    for (const auto& each : cases) {
        const auto content = HaloPermissionContent::make(each.reason, std::nullopt, std::nullopt);
        EXPECT_EQ(content.headline, each.headline) << each.label;
        EXPECT_EQ(content.answerTitles(), each.answers) << each.label;
        EXPECT_EQ(content.answers.front().kind, HaloButton::Kind::prominent) << each.label;
        EXPECT_EQ(content.answers.back().kind, HaloButton::Kind::quiet) << each.label;
        EXPECT_EQ(content.bodyText, each.sentence) << each.label;
        EXPECT_EQ(content.spokenLabel, std::string(each.headline) + ". " + each.sentence) << each.label;
    }
}

// A missing title and an empty one are different cases, hence the optionals.
struct PermissionBodyCase {
    const char* label;
    std::optional<std::string> title;
    std::optional<double> seconds;
    std::string body;
};

// Minutes round up and never go below one: 90 s gives 2, exactly 120 s also gives 2, and both 0 s
// and -40 s give 1. An empty title still counts as present, so the body then opens with a space.
// If either value is missing, the whole lead-in is dropped.
TEST(HaloPermissionCard, TheBodyNamesTheStartOnlyWithBothTitleAndSeconds) {
    const std::string sentence = kPermissionMicSentence;
    const std::vector<PermissionBodyCase> cases = {
        {"title T at 90 s", "T", 90.0, "T starts in 2 min. " + sentence},
        {"exactly two minutes", "T", 120.0, "T starts in 2 min. " + sentence},
        {"at the start", "T", 0.0, "T starts in 1 min. " + sentence},
        {"already past", "T", -40.0, "T starts in 1 min. " + sentence},
        {"an empty title", "", 30.0, " starts in 1 min. " + sentence},
        {"no seconds", "T", std::nullopt, sentence},
        {"no title", std::nullopt, 90.0, sentence},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(
            HaloPermissionContent::bodyTextFor(HealthReason::micPermissionMissing, each.title, each.seconds),
            each.body)
            << each.label;
    }
}

TEST(HaloPermissionCard, TheAnswersFireTheirOwnCallbacksAndANewValueKeepsTheButtons) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onPrimary = [&] { fired.push_back("primary"); };
    answers.onSkip = [&] { fired.push_back("skip"); };
    HaloCardInput input;
    // The kind is set to match the prompt held in the surface; present receives both in one input.
    input.kind = HaloRootKind::permission;
    input.surface = HaloSurface(
        HaloPermissionPrompt{"m-1", "Design review", 90, HealthReason::audioCapturePermissionMissing});
    input.answers = answers;
    HaloPermissionView view;
    view.present(input);
    // Copied so that the same button pointers can be compared after the second present.
    const auto buttons = view.answerRow().buttons();
    // The indexing below is unchecked, so a wrong count has to end the test here.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text().toStdString(), "Allow");
    EXPECT_EQ(buttons[1]->text().toStdString(), "Don't record");
    for (auto* button : buttons) {
        button->click();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"primary", "skip"}));
    EXPECT_EQ(view.headlineLabel().text().toStdString(), "Orvik can't hear the other side of the call");
    EXPECT_EQ(view.bodyText().plainText(),
              "Design review starts in 2 min. " + std::string(kPermissionCallSentence));
    EXPECT_EQ(view.accessibleName().toStdString(), view.content().spokenLabel);

    // Only the seconds change, from 90 to 30. The body must move from 2 min to 1 min while the
    // buttons stay the same objects.
    input.surface = HaloSurface(
        HaloPermissionPrompt{"m-1", "Design review", 30, HealthReason::audioCapturePermissionMissing});
    view.present(input);
    EXPECT_EQ(view.answerRow().buttons(), buttons);
    EXPECT_EQ(view.bodyText().plainText(),
              "Design review starts in 1 min. " + std::string(kPermissionCallSentence));
}

TEST(HaloPermissionCard, ALongTitleWrapsTheBodyAndTheCardStays392Wide) {
    // Calling make returns a factory, and calling that builds a view, which is why the uses below
    // have two pairs of parentheses. The title is captured by value because the factory outlives
    // the call that received it.
    const auto make = [](std::string title) {
        return [title] {
            auto view = std::make_unique<HaloPermissionView>();
            view->setValue(HaloPermissionPrompt{"m-1", title, 90, HealthReason::micPermissionMissing}, {});
            return view;
        };
    };
    const auto shortCard = make("Standup")();
    const auto longCard = make(
        "Quarterly planning with the platform, design, "
        "research and partnership teams")();
    EXPECT_EQ(shortCard->sizeHint().width(), 392);
    EXPECT_EQ(longCard->sizeHint().width(), 392);
    EXPECT_GT(longCard->sizeHint().height(), shortCard->sizeHint().height());
    const auto image = renderCard("permission-long",
                                  make("Quarterly planning with the platform, design, "
                                       "research and partnership teams"),
                                  392, ColorScheme::light)
                           .image;
    // The rendered image must be exactly twice the size hint in both directions, so the extra
    // lines of a long title are neither cut off nor followed by spare space.
    EXPECT_EQ(image.size(), QSize(392, longCard->sizeHint().height()) * 2);
}

TEST(HaloPermissionCard, RendersInLightAndDarkAndTheSameValueGivesTheSameBytes) {
    // Each render calls this for a new view, so matching bytes show that the drawing depends on
    // the value and the scheme and not on an earlier paint.
    const auto make = [] {
        auto view = std::make_unique<HaloPermissionView>();
        view->setValue(
            HaloPermissionPrompt{"m-1", "Design review", 90, HealthReason::audioCapturePermissionMissing},
            {});
        return view;
    };
    const auto light = renderCard("permission", make, 392, ColorScheme::light).png;
    const auto dark = renderCard("permission", make, 392, ColorScheme::dark).png;
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    // If the scheme did not reach the drawing, both images would be the same.
    EXPECT_NE(light, dark);
    EXPECT_EQ(renderCard("permission", make, 392, ColorScheme::light).png, light);
    EXPECT_EQ(renderCard("permission", make, 392, ColorScheme::dark).png, dark);
}

}  // namespace
}  // namespace ruzovired
