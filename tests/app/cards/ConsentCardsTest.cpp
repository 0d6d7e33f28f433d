/*
 * Covers the cards of the meeting family: the consent question, the countdown, the prompt that
 * offers to record, and the factory that makes them. The content values work out their texts, and
 * the views show them and hide the parts that have none, so many tests check a text on the value
 * and then its visibility in a view. The fixture supplies a clock fixed at 13:00 UTC and a sample
 * meeting, which the tests copy and vary one field at a time. The last two tests render the cards
 * and feed some through the factory's common input.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "app/cards/CardRendering.h"
#include "app/cards/CardTestEnvironment.h"
#include "consent/DisclosureText.h"
#include "halo/HaloSurface.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/meeting/HaloConsentView.h"
#include "halo/cards/meeting/HaloCountdownView.h"
#include "halo/cards/meeting/HaloMeetingCardView.h"
#include "halo/cards/meeting/HaloNudgeView.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloOpenChip.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/onboarding/HaloOnboardingHost.h"
#include "halo/signin/HaloSignInView.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Attendees = std::vector<RuzoviredMeeting::Attendee>;

// GoogleTest builds a new fixture for each test, so a change to the clock or the timers doesn't
// carry over.
struct ConsentCardsTest : ::testing::Test {
    testing::CardTestEnvironment world;
    ZoneCalendar utc = *ZoneCalendar::named("UTC");
    // Initialised from `world`, which therefore has to be declared above it. 13:00 plus 30 minutes
    // makes the 13:30 seen in the expected texts.
    HaloConsentContent::Instant start = world.now + 30min;

    // The numbers are picked to reach the formatting limits: 90 minutes reads "1 hr 30 min", and
    // four attendees are one more than the line names. The address has blanks around it, and the
    // spoken label has to come out without them.
    HaloConsentContent meeting() {
        return {
            .title = "Pricing review with Acme",
            .startsAt = start,
            .endsAt = start + 90min,
            .attendees = Attendees{{"a@x.io", "Ann"}, {"b@x.io", "Bo"}, {"c@x.io", "Cy"}, {"d@x.io", "Di"}},
            .workspaceName = "Acme",
            .identity = RuzoviredIdentity{"Ada Lovelace", " ada@acme.io ", std::nullopt},
            .platform = ConferencingPlatform::zoom,
            .calendar = utc};
    }
};

TEST_F(ConsentCardsTest, TheConsentQuestionNamesTheMeetingOrTheCall) {
    struct Case {
        const char* name;
        HaloConsentContent content;
        std::optional<std::string> trailing;
        std::optional<std::string> attendees;
        std::string hint;
    };
    auto noPeople = meeting();
    noPeople.attendees = Attendees{};
    auto noStart = meeting();
    noStart.startsAt.reset();
    auto noEnd = meeting();
    noEnd.endsAt.reset();
    auto withUser = meeting();
    // The second attendee is the signed-in user: the address differs from the identity's just in
    // case and outer blanks. The line leaves that person out of the names and lets "+ you" stand
    // for them, giving "Ann, Bo + you".
    withUser.attendees = Attendees{{"a@x.io", "Ann"}, {"Ada@acme.io", "Ada Lovelace"}, {"b@x.io", "Bo"}};
    // The attendee line names the first three people and counts the rest, so four give "Ann, Bo,
    // Cy + 1 + you". Without a start the time title is absent altogether, and without an end just
    // the length drops out. For a call the platform takes the place of the time, and a browser
    // call has neither.
    const std::vector<Case> consentCases{
        {"a meeting", meeting(), "13:30 \u00B7 1 hr 30 min", "Ann, Bo, Cy + 1 + you", "Esc closes"},
        {"no attendees", noPeople, "13:30 \u00B7 1 hr 30 min", std::nullopt, "Esc closes"},
        {"no start", noStart, std::nullopt, "Ann, Bo, Cy + 1 + you", "Esc closes"},
        {"no end", noEnd, "13:30", "Ann, Bo, Cy + 1 + you", "Esc closes"},
        {"the user among the attendees", withUser, "13:30 \u00B7 1 hr 30 min", "Ann, Bo + you", "Esc closes"},
        {"a Zoom call",
         HaloConsentContent::call(ConferencingPlatform::zoom, start, "Acme", std::nullopt, utc, std::nullopt),
         "Zoom", std::nullopt, "Match it to a meeting later"},
        {"a browser call",
         HaloConsentContent::call(std::nullopt, start, std::nullopt, std::nullopt, utc, std::nullopt),
         std::nullopt, std::nullopt, "Match it to a meeting later"},
    };
    for (const auto& c : consentCases) {
        EXPECT_EQ(c.content.trailingTitle(), c.trailing) << c.name;
        EXPECT_EQ(c.content.attendeeLine(), c.attendees) << c.name;
        EXPECT_EQ(c.content.hint(), c.hint) << c.name;
        // A new view for each case keeps the visibility left by the case before out of the result.
        HaloConsentView view(world.environment());
        view.setValue(c.content, {});
        // The view is never shown here, so the parts are asked with `isVisibleTo`. The meta row
        // follows the attendee line: without attendees the row is hidden.
        EXPECT_EQ(view.metaRow()->isVisibleTo(&view), c.attendees.has_value()) << c.name;
        EXPECT_EQ(view.trailingLabel()->isVisibleTo(&view), c.trailing.has_value()) << c.name;
        EXPECT_EQ(view.hintLabel()->text().toStdString(), c.hint) << c.name;
    }
    // A call with no meeting behind it gets a title from its start; 3 March 2026 is a Tuesday.
    EXPECT_EQ(
        HaloConsentContent::call(std::nullopt, start, std::nullopt, std::nullopt, utc, std::nullopt).title,
        "Call \u00B7 Tue 3 Mar, 13:30");
    auto videoCall = meeting();
    videoCall.platform.reset();
    EXPECT_EQ(videoCall.platformLabel(), "Video call");
}

TEST_F(ConsentCardsTest, TheConsentQuestionsSpokenLabelJoinsItsTextsInOrder) {
    auto value = meeting();
    value.joinedOn = ConferencingPlatform::zoom;
    value.refusal = "Refused.";
    // The order is that of the expected text: where the user joined, title, time, attendees,
    // platform, disclosure, refusal, account. The account part shows the address trimmed of its
    // blanks.
    EXPECT_EQ(value.accessibilityLabel(),
              "You're in this meeting on Zoom, Pricing review with Acme, 13:30 \u00B7 1 hr 30 min, "
              "Ann, Bo, Cy + 1 + you, Zoom, " +
                  std::string(*DisclosureText::text(3)) + ", Refused., ada@acme.io \u00B7 Acme");
    auto bare = meeting();
    bare.attendees.reset();
    bare.identity.reset();
    bare.workspaceName.reset();
    // `bare` still has its platform, yet "Zoom" is missing from the label: here it goes away
    // together with the attendee line, as the meta row does on the card. Missing parts leave no
    // stray comma.
    EXPECT_EQ(bare.accessibilityLabel(),
              "Pricing review with Acme, 13:30 \u00B7 1 hr 30 min, " + std::string(*DisclosureText::text(3)));
}

TEST_F(ConsentCardsTest, TheConsentAnswersFireOnceAndTheRefusalWrapsInFull) {
    int recorded = 0;
    int skipped = 0;
    HaloAnswers answers;
    answers.onConsentRecord = [&] { ++recorded; };
    answers.onConsentSkip = [&] { ++skipped; };
    auto value = meeting();
    // 400 letters without a blank form one unbroken word, so the paragraph has to break inside the
    // word to show it in full.
    value.refusal = std::string(400, 'r');
    HaloConsentView view(world.environment());
    view.setValue(value, answers);
    const auto buttons = view.answerRow()->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Record"));
    EXPECT_EQ(buttons[0]->kind(), HaloButton::Kind::prominent);
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Don't record"));
    EXPECT_EQ(buttons[1]->kind(), HaloButton::Kind::quiet);
    // Both answers are clicked on the same view; it fires the matching callback for each and
    // leaves what happens next to the caller.
    buttons[0]->click();
    buttons[1]->click();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(skipped, 1);
    // The height is taken while the refusal is still showing, for the comparison after it is
    // removed.
    const int tall = view.sizeHint().height();
    // The text is measured at 32 less than the frame's width, not at the full width.
    EXPECT_GE(view.refusal()->lineCount(HaloQuestionFrame::kWidth - 32), 4);
    value.refusal.reset();
    // The same view gets the new value, so this also checks that an earlier refusal leaves no
    // empty space behind.
    view.setValue(value, answers);
    EXPECT_LT(view.sizeHint().height(), tall - 40) << "the refusal's full height goes with it";
    EXPECT_EQ(view.sizeHint().width(), HaloQuestionFrame::kWidth);
}

TEST_F(ConsentCardsTest, TheCountdownShowsTheCountAndTheAcknowledgement) {
    // 90 seconds before 13:30 is 13:28:30, and the label reads "13:28": the seconds are cut off,
    // not rounded.
    const HaloCountdownContent content{3, start - 90s, std::nullopt, std::nullopt, utc};
    EXPECT_EQ(content.accessibilityLabel(), "Starting in 3, Consent acknowledged 13:28");
    HaloCountdownView view(world.environment());
    // Zero and a negative count are shown as they stand; the view doesn't clamp them.
    for (const std::int64_t remaining : {3, 2, 1, 0, -1}) {
        auto value = content;
        value.remaining = remaining;
        view.setValue(value);
        EXPECT_EQ(view.countLabel()->text(), QString::number(remaining));
    }
    // The view still holds the last value of the loop, with neither workspace nor identity. The
    // acknowledgement alone is enough to keep the line.
    EXPECT_TRUE(view.whoLine()->isVisibleTo(&view)) << "an acknowledgement keeps the who line";
    EXPECT_FALSE(view.whoLine()->account()->isVisibleTo(&view)) << "with no account";
    auto tokyo = content;
    tokyo.calendar = *ZoneCalendar::named("Asia/Tokyo");
    // The content's own calendar decides the time: Tokyo is nine hours ahead of UTC, so 13:28
    // becomes 22:28.
    EXPECT_EQ(tokyo.accessibilityLabel(), "Starting in 3, Consent acknowledged 22:28");
}

TEST_F(ConsentCardsTest, ACallOfferPromptReadsItsQuestionAndAnswers) {
    struct Case {
        const char* name;
        std::optional<ConferencingPlatform> platform;
        const char* title;
        const char* meta;
        const char* record;
    };
    // A known platform gives the longer offer, with a meta text and "Record now"; without one the
    // meta is empty and the answer is plain "Record".
    const std::vector<Case> offers{
        {"Zoom", ConferencingPlatform::zoom, "You're in a Zoom call. Record it?", "not on your calendar",
         "Record now"},
        {"a browser", std::nullopt, "You're in a call. Record it?", "", "Record"},
    };
    for (const auto& c : offers) {
        const auto content = HaloNudgeContent::callOffer(c.platform);
        EXPECT_EQ(content.title, c.title) << c.name;
        EXPECT_EQ(content.metaText(), c.meta) << c.name;
        EXPECT_EQ(content.recordAnswer, c.record) << c.name;
        EXPECT_EQ(content.skipAnswer, "Not now") << c.name;
        // `*c.meta` is the first character, so it is false for an empty meta; the label is then
        // the title alone, without a trailing comma.
        EXPECT_EQ(content.accessibilityLabel(), *c.meta ? std::string(c.title) + ", " + c.meta : c.title)
            << c.name;
        HaloNudgeView view;
        view.setValue(content, {});
        EXPECT_EQ(view.metaLabel()->isVisibleTo(&view), *c.meta != '\0') << c.name;
        // An offer for a call brings no open count, so the chip stays hidden.
        EXPECT_FALSE(view.chip()->isVisibleTo(&view)) << c.name;
        ASSERT_EQ(view.answerRow()->buttons().size(), 2u);
        EXPECT_EQ(view.answerRow()->buttons()[1]->text(), QStringLiteral("Not now"));
    }
}

TEST_F(ConsentCardsTest, APromptDefaultsItsMetaToTheMinutesAndShowsAChipFromOne) {
    // With no meta set, the text comes from the seconds, and it doesn't go below one minute: 0
    // seconds reads "in 1 min".
    HaloNudgeContent content{.title = "Standup", .secondsUntilStart = 0};
    EXPECT_EQ(content.metaText(), "in 1 min");
    EXPECT_EQ(content.accessibilityLabel(), "Standup, in 1 min");
    // An empty meta isn't the same as an unset one: it replaces the minutes with nothing, and the
    // label is left with the title.
    content.meta = "";
    EXPECT_EQ(content.accessibilityLabel(), "Standup");
    int opened = 0;
    HaloNudgeView view;
    for (const auto& [count, shown] :
         std::vector<std::pair<std::int64_t, bool>>{{-1, false}, {0, false}, {1, true}}) {
        content.openCount = count;
        // The third answer is the chip's callback; the first two, for the buttons, stay empty
        // because this test doesn't click them.
        view.setValue(content, {{}, {}, [&] { ++opened; }});
        EXPECT_EQ(view.chip()->isVisibleTo(&view), shown) << count;
    }
    EXPECT_EQ(view.chip()->text(), QStringLiteral("1 open"));
    // The accessor hands out a const pointer, while `click` isn't const. The chip itself isn't a
    // const object, so the cast is allowed.
    const_cast<HaloOpenChip*>(view.chip())->click();
    EXPECT_EQ(opened, 1);
    content.title = std::string(200, 'L');
    view.setValue(content, {});
    // The card takes its hinted size before the label is measured, as the width limit concerns the
    // laid-out label. The long title must not change the card's height either.
    view.resize(view.sizeHint());
    EXPECT_LE(view.titleLabel()->width(), HaloNudgeView::kTitleMaxWidth);
    EXPECT_EQ(view.height(), HaloNudgeView::kHeight);
}

TEST_F(ConsentCardsTest, TheStandAloneCardsRenderInLightAndDarkToTheSameBytesTwice) {
    auto consent = meeting();
    consent.joinedOn = ConferencingPlatform::zoom;
    consent.refusal = "Recording is off for this workspace.";
    const auto call = HaloConsentContent::call(ConferencingPlatform::zoom, start, "Acme", consent.identity,
                                               utc, std::nullopt);
    const HaloCountdownContent countdown{3, start - 90s, "Acme", consent.identity, utc};
    // A `width` of 0 stands for the card's own hint width; the question cards use the fixed frame
    // width.
    struct Render {
        std::string name;
        std::function<std::unique_ptr<QWidget>()> make;
        double width;
    };
    // The makers for the consent and countdown cards refer to the locals above and to the fixture,
    // so they have to run before this test ends, as they do in the loop below.
    const std::vector<Render> renders{
        {"consent-meeting",
         [&] {
             auto view = std::make_unique<HaloConsentView>(world.environment());
             view->setValue(consent, {});
             return view;
         },
         HaloQuestionFrame::kWidth},
        {"consent-call",
         [&] {
             auto view = std::make_unique<HaloConsentView>(world.environment());
             view->setValue(call, {});
             return view;
         },
         HaloQuestionFrame::kWidth},
        {"countdown",
         [&] {
             auto view = std::make_unique<HaloCountdownView>(world.environment());
             view->setValue(countdown);
             return view;
         },
         HaloQuestionFrame::kWidth},
        {"nudge-call-offer",
         [] {
             auto view = std::make_unique<HaloNudgeView>();
             view->setValue(HaloNudgeContent::callOffer(ConferencingPlatform::zoom), {});
             return view;
         },
         0},
        {"nudge-browser-call",
         [] {
             auto view = std::make_unique<HaloNudgeView>();
             view->setValue(HaloNudgeContent::callOffer(std::nullopt), {});
             return view;
         },
         0},
    };
    for (const auto& render : renders) {
        // A prompt has no fixed width, so a spare card is built to read its hint before the render
        // makes its own.
        const double width = render.width > 0 ? render.width : render.make()->sizeHint().width();
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const auto first = testing::renderCard(render.name, render.make, width, scheme);
            const auto second = testing::renderCard(render.name, render.make, width, scheme);
            // The image is decoded from the PNG, so a null one means that nothing was rendered or
            // that the bytes can't be read back.
            ASSERT_FALSE(first.image.isNull()) << render.name;
            EXPECT_EQ(first.png, second.png) << render.name;
            // Two pixels a point: the image has to be exactly twice as wide as the card.
            EXPECT_EQ(first.image.width(), static_cast<int>(2 * width)) << render.name;
        }
    }
}

TEST_F(ConsentCardsTest, TheFactoryMakesTheMeetingFamilysCardsAndTheSignInAndOnboardingCards) {
    // The factory returns the cards by their common base, so the casts below check the concrete
    // type. A wrong kind gives null, and the temporary card lives until the end of its own check.
    HaloCardViewFactory factory(world.environment());
    EXPECT_NE(dynamic_cast<HaloMeetingCardView*>(factory.make(HaloRootKind::meetingCard).get()), nullptr);
    EXPECT_NE(dynamic_cast<HaloConsentView*>(factory.make(HaloRootKind::consent).get()), nullptr);
    EXPECT_NE(dynamic_cast<HaloCountdownView*>(factory.make(HaloRootKind::countdown).get()), nullptr);
    EXPECT_NE(dynamic_cast<HaloOnboardingHost*>(factory.make(HaloRootKind::onboarding).get()), nullptr);
    EXPECT_NE(dynamic_cast<HaloSignInView*>(factory.make(HaloRootKind::signIn).get()), nullptr);

    // Each card takes its surface from the panel's input.
    HaloConsent question;
    question.title = "Standup";
    auto consentCard = factory.make(HaloRootKind::consent);
    // The kind and the surface describe the same card and are set together; `present` then passes
    // the surface's data on to the concrete view.
    HaloCardInput consentInput;
    consentInput.kind = HaloRootKind::consent;
    consentInput.surface = HaloSurface(question);
    consentCard->present(consentInput);
    // A static cast is enough, as the checks above have established which type the factory makes
    // for this kind.
    EXPECT_EQ(static_cast<HaloConsentView&>(*consentCard).content().title, "Standup");
    // The random identifier differs from run to run, and nothing below depends on it.
    HaloCallOffer offer{Uuid::random(), ConferencingPlatform::teams, false};
    auto meetingCard = factory.make(HaloRootKind::meetingCard);
    HaloCardInput offerInput;
    offerInput.kind = HaloRootKind::meetingCard;
    offerInput.surface = HaloSurface(offer);
    meetingCard->present(offerInput);
    // The meeting card also shows an offer for a call without a calendar entry: it sets
    // `offCalendar` and words its prompt like `callOffer`, here with "Teams".
    const auto& shown = static_cast<HaloMeetingCardView&>(*meetingCard).content();
    EXPECT_TRUE(shown.offCalendar);
    EXPECT_EQ(shown.nudge.title, "You're in a Teams call. Record it?");
}

}  // namespace
}  // namespace ruzovired
