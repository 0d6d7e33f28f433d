/*
 * Pins down what equality means for the values that describe sign-in and onboarding, and how they
 * carry their payloads. Phases and steps are tagged values: two are equal when they are the same
 * case with equal payloads, and asking a step for another case's payload gives a null pointer.
 * Payloads nest, since an onboarding step can hold a whole sign-in value with its phase, so a
 * difference deep inside must make the outer values differ too. The last test covers the mapping
 * from an audio capture authorization to the row shown for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halo/HaloSignIn.h"
#include "halo/onboarding/HaloOnboarding.h"
#include "halo/onboarding/OnboardingGrants.h"
#include "halo/signin/SignInView.h"

namespace ruzovired {
namespace {

using Phase = SignInView::Phase;
using Step = HaloOnboarding::Step;

// The two workspaces differ in every field, so swapping them in a list cannot go unnoticed.
const RuzoviredOrg kAcme{"org-1", "Acme", "owner", true};
const RuzoviredOrg kGlobex{"org-2", "Globex", "member", false};

TEST(SignInPhase, PhasesAreEqualOnlyAsTheSameCaseWithEqualPayloads) {
    struct Case {
        const char* name;
        Phase left;
        Phase right;
        bool equal;
    };
    // The order of the workspaces counts as well as their fields, so the same two in another order
    // make a different phase. The row with one field changed differs from `kAcme` in the final
    // flag alone.
    const std::vector<Case> cases = {
        {"signed out", Phase::signedOut(), Phase::signedOut(), true},
        {"other case without payload", Phase::waitingForBrowser(), Phase::registering(), false},
        {"same workspaces in order", Phase::pickOrg({kAcme, kGlobex}), Phase::pickOrg({kAcme, kGlobex}),
         true},
        {"workspaces reordered", Phase::pickOrg({kAcme, kGlobex}), Phase::pickOrg({kGlobex, kAcme}), false},
        {"one workspace field differs", Phase::pickOrg({kAcme}),
         Phase::pickOrg({RuzoviredOrg{"org-1", "Acme", "owner", false}}), false},
        {"same device", Phase::paired("device-1"), Phase::paired("device-1"), true},
        {"another device", Phase::paired("device-1"), Phase::paired("device-2"), false},
        {"paired with an empty id against signed out", Phase::paired(""), Phase::signedOut(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
    }
}

// The phases at either end, signed out and paired, report false; the three between them report
// true.
TEST(SignInPhase, OnlyBrowserWorkspaceAndRegistrationCountAsASignInInProgress) {
    EXPECT_FALSE(Phase::signedOut().isSignInInProgress());
    EXPECT_TRUE(Phase::waitingForBrowser().isSignInInProgress());
    EXPECT_TRUE(Phase::pickOrg({kAcme}).isSignInInProgress());
    EXPECT_TRUE(Phase::registering().isSignInInProgress());
    EXPECT_FALSE(Phase::paired("d").isSignInInProgress());
}

TEST(HaloSignInPayload, ComparesEveryFieldWithTextsByteWise) {
    // Each variant below is a copy of this value with one field changed, so an inequality can only
    // come from that field.
    const HaloSignIn base{Phase::registering(), "Acme", std::nullopt, false, std::nullopt, std::nullopt};
    EXPECT_EQ(base, base);
    auto composed = base;
    // Adds the combining acute accent, two more bytes in UTF-8, so the names differ although they
    // begin with the same four letters.
    composed.workspaceName = "Acme\u0301";
    EXPECT_NE(composed, base);
    auto emptyError = base;
    emptyError.lastError = "";
    EXPECT_NE(emptyError, base) << "an empty text is not an absent one";
    auto startOver = base;
    startOver.showsStartOver = true;
    EXPECT_NE(startOver, base);
}

TEST(OnboardingSteps, StepsAreEqualOnlyAsTheSameCaseWithEqualPayloads) {
    // The sign-in row sets this against a value that differs in its phase alone, and the
    // permissions row changes only the call audio field of `grants`. Both show that the comparison
    // reaches into the payload.
    const HaloSignIn signIn{
        Phase::waitingForBrowser(), std::nullopt, std::nullopt, false, std::nullopt, std::nullopt};
    const OnboardingGrants grants{true, OnboardingCallAudioRow::allow, false};
    struct Case {
        const char* name;
        Step left;
        Step right;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"welcome", Step::welcome(), Step::welcome(), true},
        {"done with no line against an empty line", Step::done(std::nullopt), Step::done(""), false},
        {"done with the same line", Step::done("Next: Standup at 10:00"),
         Step::done("Next: Standup at 10:00"), true},
        {"sign-in steps of other phases", Step::signIn(signIn),
         Step::signIn(
             HaloSignIn{Phase::registering(), std::nullopt, std::nullopt, false, std::nullopt, std::nullopt}),
         false},
        {"permissions with other grants", Step::permissions(grants),
         Step::permissions(OnboardingGrants{true, OnboardingCallAudioRow::granted, false}), false},
        {"welcome against done", Step::welcome(), Step::done(std::nullopt), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // The onboarding value around a step has to be equal exactly when the step is, so both
        // levels share one expectation.
        EXPECT_EQ(HaloOnboarding{c.left} == HaloOnboarding{c.right}, c.equal);
    }
}

TEST(OnboardingSteps, EachStepCarriesItsPayloadAndKindInOrder) {
    EXPECT_EQ(Step::welcome().kind(), Step::Kind::welcome);
    const HaloSignIn signIn{Phase::signedOut(), "Acme", "Failed", true, "a@b.c", std::nullopt};
    // Stops the test on a null pointer, since the next check dereferences the same call. Each
    // result is used within the expression that made it, while the temporary step still exists.
    ASSERT_NE(Step::signIn(signIn).signIn(), nullptr);
    EXPECT_EQ(*Step::signIn(signIn).signIn(), signIn);
    EXPECT_EQ(Step::signIn(signIn).kind(), Step::Kind::signIn);
    const OnboardingGrants grants{false, OnboardingCallAudioRow::openSettings, true};
    EXPECT_EQ(Step::permissions(grants).kind(), Step::Kind::permissions);
    EXPECT_EQ(*Step::permissions(grants).grants(), grants);
    EXPECT_EQ(Step::done("x").kind(), Step::Kind::done);
    // The pointer leads to an optional, which keeps two things apart: a null pointer is a step of
    // another case, an empty optional is a done step without a line.
    EXPECT_EQ(*Step::done("x").nextLine(), std::optional<std::string>("x"));
    EXPECT_EQ(Step::welcome().grants(), nullptr);
    EXPECT_EQ(Step::welcome().nextLine(), nullptr);
}

TEST(OnboardingGrantsFromTheModel, TheCallAudioRowFollowsOnlyTheAuthorization) {
    struct Case {
        AudioCaptureAuthorization authorization;
        OnboardingCallAudioRow row;
    };
    // Only a denial leads to the settings. An unknown authorization gets the same row as one that
    // is not determined yet.
    const std::vector<Case> cases = {
        {AudioCaptureAuthorization::authorized, OnboardingCallAudioRow::granted},
        {AudioCaptureAuthorization::denied, OnboardingCallAudioRow::openSettings},
        {AudioCaptureAuthorization::notDetermined, OnboardingCallAudioRow::allow},
        {AudioCaptureAuthorization::unknown, OnboardingCallAudioRow::allow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.authorization)));
        // The two outer flags are opposite here and swapped in the next check, so a mapping that
        // mixed them up, or let either of them change the row, would fail.
        EXPECT_EQ(onboardingGrants(false, c.authorization, true), (OnboardingGrants{false, c.row, true}));
        EXPECT_EQ(onboardingGrants(true, c.authorization, false), (OnboardingGrants{true, c.row, false}));
    }
    // The model's separate call-audio "granted" flag is not an input at all, so a denied
    // authorization offers the settings whatever that flag says.
}

}  // namespace
}  // namespace ruzovired
