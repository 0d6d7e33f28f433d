/*
 * Drives the browser sign-in through a whole MenuBarModel, the way the halo panel does: begin,
 * reopen, cancel, paste a link, or let the time run out. The tests then read the phase, the last
 * error and the offered link, and whether the card is a candidate for the panel. Pages go to a
 * list instead of a browser, and one of the two builders also keeps each page's failure callback,
 * so a test decides when, and for which attempt, the browser is reported missing. Time moves only
 * when a test advances the timers.
 */
#include <algorithm>
#include <functional>

#include "app/model/ModelTestFixture.h"
#include "auth/PairingCopy.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/signin/BrowserSignIn.h"
#include "model/signin/SignInCard.h"

namespace ruzovired::testing {
namespace {

// The browser sign-in with the configured pairing: the pages the model opens are recorded.
class MenuBarModelSignIn : public ModelTestFixture {
  protected:
    // Sets the plain opener, which has no way to report a failure. Building again replaces the
    // model, and references to the earlier one are then invalid.
    MenuBarModel& buildRecordingPages() {
        auto deps = dependencies();
        deps.openURL = [this](const std::string& url) { opened.push_back(url); };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return *model;
    }
    // No browser opens: each page's failure is held for the test to report when it likes.
    MenuBarModel& buildWithoutABrowser() {
        // The watched opener hands over a failure callback with each page. Until a test calls it,
        // the model knows nothing of a missing browser.
        auto deps = dependencies();
        deps.openWatchedURL = [this](const std::string& url, std::function<void()> failed) {
            opened.push_back(url);
            failures.push_back(std::move(failed));
        };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        return *model;
    }
    std::vector<std::string> opened;
    std::vector<std::function<void()>> failures;
};

TEST_F(MenuBarModelSignIn, ABegunSignInOpensItsPageWhichReopensUntilTheUserCancels) {
    auto& built = buildRecordingPages();
    // The older error is planted so that its absence below shows that a new attempt clears it.
    built.setLastError("an older error");
    built.halo().beginSignInFromHalo();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
    EXPECT_FALSE(built.lastError().has_value());
    ASSERT_EQ(opened.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the URL begins with this text.
    EXPECT_EQ(opened[0].rfind("https://127.0.0.1:9/auth/v1/authorize", 0), 0u) << opened[0];
    EXPECT_EQ(timers.pending(), 1u) << "the attempt's timeout";

    built.halo().reopenSignInFromHalo();
    // Reopening sends the very same URL again, so the page still belongs to the attempt that is
    // waiting.
    EXPECT_EQ(opened, (std::vector<std::string>{opened[0], opened[0]}));

    const int generation = built.flowMap().signIn().generation();
    built.halo().cancelSignInFromHalo();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(built.flowMap().signIn().generation(), generation + 1);
    EXPECT_FALSE(built.flowMap().signIn().pendingAuthorizeURL().has_value());
    built.halo().reopenSignInFromHalo();
    EXPECT_EQ(opened.size(), 2u) << "nothing to reopen once cancelled";
    // Moving on by the whole timeout would expire the attempt if its timer had outlived the
    // cancel.
    timers.advance(BrowserSignIn::timeoutSeconds);
    EXPECT_FALSE(built.lastError().has_value()) << "the cancelled attempt's timeout never fires";
}

TEST_F(MenuBarModelSignIn, AnAttemptNobodyFinishesEndsAfterFiveMinutes) {
    auto& built = buildRecordingPages();
    built.halo().beginSignInFromHalo();
    // Tests both sides of the limit: one second short of it the attempt still waits, and the last
    // second ends it.
    timers.advance(BrowserSignIn::timeoutSeconds - 1);
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
    timers.advance(1);
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(built.lastError(), std::string(PairingCopy::attemptExpiredMessage));
    EXPECT_TRUE(logs.contains("signInTimedOut: no callback within maxAge, attempt abandoned"));
}

TEST_F(MenuBarModelSignIn, WithoutAConfigurationThereIsNoSignInToBegin) {
    withEnvironment = false;
    auto& built = buildRecordingPages();
    built.halo().beginSignInFromHalo();
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(built.lastError(), std::string(PairingCopy::notConfigured));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(logs.contains("beginSignIn: pairing not configured"));
}

TEST_F(MenuBarModelSignIn, WhenNoBrowserOpensTheCardTurnsToTheLinkUntilTheAttemptEnds) {
    // Each case ends the attempt in its own way, and lastError is what must remain afterwards:
    // only the expiry leaves a sentence, while a cancel and a new attempt clear the browser's.
    struct Case {
        const char* name;
        std::function<void(MenuBarModel&, ManualScheduleAfter&)> end;
        std::optional<std::string> lastError;
    };
    const std::vector<Case> cases = {
        {"cancelled", [](MenuBarModel& m, ManualScheduleAfter&) { m.halo().cancelSignInFromHalo(); },
         std::nullopt},
        {"expired", [](MenuBarModel&, ManualScheduleAfter& t) { t.advance(BrowserSignIn::timeoutSeconds); },
         std::string(PairingCopy::attemptExpiredMessage)},
        {"begun anew", [](MenuBarModel& m, ManualScheduleAfter&) { m.halo().beginSignInFromHalo(); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The failures are cleared for each case but the opened pages are not, so this attempt's
        // failure is failures[0] while its page is opened.back().
        failures.clear();
        auto& built = buildWithoutABrowser();
        built.halo().beginSignInFromHalo();
        // Closing the card first means that its return further down can only be the work of the
        // reported failure.
        built.flowMap().signInCard().keepAway();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(built.flowMap().signIn().offeredLink(), opened.back())
            << "an opener's silence is no browser: the link is offered from the start";
        EXPECT_FALSE(built.flowMap().signIn().browserDidNotOpen());
        // Forgets the syncs asked for so far, so that the count of one below belongs to the
        // failure alone.
        flows->calls.clear();

        failures[0]();

        EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>()) << "the attempt goes on";
        EXPECT_EQ(built.lastError(), std::string(PairingCopy::browserDidNotOpen));
        EXPECT_EQ(built.flowMap().signIn().offeredLink(), built.flowMap().signIn().pendingAuthorizeURL());
        EXPECT_TRUE(built.flowMap().signIn().browserDidNotOpen());
        const auto card = built.flowMap().signInCard().candidate();
        ASSERT_TRUE(card) << "a card the user closed comes back: it is the only way on";
        EXPECT_EQ(card->signInLink, built.flowMap().signIn().pendingAuthorizeURL());
        EXPECT_TRUE(card->browserDidNotOpen);
        EXPECT_EQ(flows->count("syncHaloSignIn"), 1u);

        c.end(built, timers);

        EXPECT_FALSE(built.flowMap().signIn().browserDidNotOpen());
        EXPECT_EQ(built.lastError(), c.lastError);
        const auto after = built.flowMap().signInCard().candidate();
        EXPECT_FALSE(after && after->browserDidNotOpen);
        // After a cancel or an expiry both sides are empty. After a new attempt both hold that
        // attempt's link.
        EXPECT_EQ(built.flowMap().signIn().offeredLink(), built.flowMap().signIn().pendingAuthorizeURL())
            << "only a new attempt's own link is offered";
    }
}

TEST_F(MenuBarModelSignIn, ABrowserFailureOfAnOvertakenAttemptChangesNothing) {
    auto& built = buildWithoutABrowser();
    built.halo().beginSignInFromHalo();
    // The second begin overtakes the first, so failures[0] now belongs to an attempt that is over
    // and failures[1] to the one waiting.
    built.halo().beginSignInFromHalo();
    ASSERT_EQ(failures.size(), 2u);
    failures[0]();
    EXPECT_FALSE(built.flowMap().signIn().browserDidNotOpen());
    EXPECT_FALSE(built.lastError());
    built.halo().cancelSignInFromHalo();
    failures[1]();
    EXPECT_FALSE(built.flowMap().signIn().browserDidNotOpen())
        << "the attempt was cancelled before its opener answered";
    EXPECT_FALSE(built.flowMap().signIn().offeredLink());
    EXPECT_FALSE(built.lastError());
}

TEST_F(MenuBarModelSignIn, APastedLinkIsHandedOnOnlyWhenItIsAnOrvikLink) {
    // An empty handedOn means that the text must be refused. Otherwise it is the exact link the
    // flows must receive, with the blanks around it removed.
    struct Case {
        const char* name;
        std::string pasted;
        std::optional<std::string> handedOn;
    };
    const std::vector<Case> cases = {
        {"the browser's link with blanks around it", "  orvik://auth-callback?code=c&state=s\n",
         "orvik://auth-callback?code=c&state=s"},
        {"the scheme in capitals", "ORVIK://auth-callback?code=c&state=s", std::nullopt},
        {"the sign-in page itself", "https://127.0.0.1:9/auth/v1/authorize?state=s", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& built = buildWithoutABrowser();
        built.halo().beginSignInFromHalo();
        // The failures pile up over the cases, one for each model built, so the last one is the
        // current attempt's.
        failures.back()();
        flows->calls.clear();

        built.halo().finishSignInFromHalo(c.pasted);
        main->drain();

        if (c.handedOn) {
            EXPECT_EQ(flows->count("completePairing " + *c.handedOn), 1u);
            // The flows here only note the call and complete no pairing, so the sentence about the
            // browser is still in place.
            EXPECT_EQ(built.lastError(), std::string(PairingCopy::browserDidNotOpen));
        } else {
            EXPECT_TRUE(std::none_of(flows->calls.begin(), flows->calls.end(), [](const std::string& call) {
                return call.rfind("completePairing", 0) == 0;
            }));
            EXPECT_EQ(built.lastError(), std::string(PairingCopy::notASignInLink));
            EXPECT_TRUE(built.flowMap().signIn().offeredLink()) << "the link stays offered for another try";
        }
    }
}

}  // namespace
}  // namespace ruzovired::testing
