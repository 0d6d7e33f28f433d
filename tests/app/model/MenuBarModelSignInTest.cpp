/*
 * Runs the browser sign-in from its start to a cancel, a timeout or a refusal to begin, without a
 * real browser or clock. Opened pages are collected in a list and the timeout runs on the
 * fixture's manual timers. The phase, the last error and the pending authorize URL show where an
 * attempt stands.
 */
#include "app/model/ModelTestFixture.h"
#include "auth/PairingCopy.h"

namespace ruzovired::testing {
namespace {

// The browser sign-in with the configured pairing: the pages the model opens are recorded.
class MenuBarModelSignIn : public ModelTestFixture {
  protected:
    MenuBarModel& buildRecordingPages() {
        auto deps = dependencies();
        // The hook has to be set before the dependencies are moved into the model, which is why
        // the fixture's plain build is not used.
        deps.openURL = [this](const std::string& url) { opened.push_back(url); };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        return *model;
    }
    std::vector<std::string> opened;
};

TEST_F(MenuBarModelSignIn, ABegunSignInOpensItsPageWhichReopensUntilTheUserCancels) {
    auto& built = buildRecordingPages();
    built.setLastError("an older error");
    built.beginSignIn();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
    // Beginning a new attempt also clears the error left from before.
    EXPECT_FALSE(built.lastError().has_value());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://127.0.0.1:9/auth/v1/authorize", 0), 0u) << opened[0];
    EXPECT_EQ(timers.pending(), 1u) << "the attempt's timeout";

    built.reopenSignIn();
    // Reopening uses the same address again rather than starting a second attempt.
    EXPECT_EQ(opened, (std::vector<std::string>{opened[0], opened[0]}));

    const int generation = built.signInGeneration();
    built.cancelSignIn();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    // Cancelling moves the generation on by one, so the number held by the cancelled attempt no
    // longer matches the current one.
    EXPECT_EQ(built.signInGeneration(), generation + 1);
    EXPECT_FALSE(built.pendingAuthorizeURL().has_value());
    built.reopenSignIn();
    EXPECT_EQ(opened.size(), 2u) << "nothing to reopen once cancelled";
    timers.advance(MenuBarModel::signInTimeoutSeconds);
    EXPECT_FALSE(built.lastError().has_value()) << "the cancelled attempt's timeout never fires";
}

TEST_F(MenuBarModelSignIn, AnAttemptNobodyFinishesEndsAfterFiveMinutes) {
    auto& built = buildRecordingPages();
    built.beginSignIn();
    // One second short of the limit the attempt must still be waiting; the single second added
    // next ends it.
    timers.advance(MenuBarModel::signInTimeoutSeconds - 1);
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
    timers.advance(1);
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(built.lastError(), std::string(PairingCopy::attemptExpiredMessage));
    EXPECT_TRUE(logs.contains("signInTimedOut: no callback within maxAge, attempt abandoned"));
}

TEST_F(MenuBarModelSignIn, WithoutAConfigurationThereIsNoSignInToBegin) {
    // Set before the build, because the dependencies are gathered there.
    withEnvironment = false;
    auto& built = buildRecordingPages();
    built.beginSignIn();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(built.lastError(), std::string(PairingCopy::notConfigured));
    // The refusal comes before any page is opened, and the user is told through lastError instead.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(logs.contains("beginSignIn: pairing not configured"));
}

}  // namespace
}  // namespace ruzovired::testing
