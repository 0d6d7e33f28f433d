/*
 * Follows a sign-in from the callback link to the stored credentials, against a loopback server in
 * the roles of auth provider and workspace server. The code is exchanged for tokens, the
 * workspaces are listed, one is taken or picked, and the computer is registered, with the work
 * passing between a main and a background executor. settle() lets all of it finish, while tests
 * that interrupt an attempt run single steps and cancel, begin anew or lock the keyring in
 * between. The server's answers are scripted before the callback is delivered. The last fixtures
 * repeat parts of this over other keyrings.
 */
#include <thread>

#include <nlohmann/json.hpp>

#include "app/model/RecordingFlowsFixture.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/LibsecretCalls.h"
#include "auth/PKCEPairing.h"
#include "auth/PairingCopy.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/FakeSecretServiceCalls.h"
#include "common/KeyringSession.h"
#include "halo/HaloModel.h"
#include "halo/HaloSignIn.h"
#include "halo/HaloSurface.h"
#include "model/ModelFlowMap.h"
#include "model/services/ServerStack.h"
#include "model/signin/BrowserSignIn.h"

namespace ruzovired::testing {
namespace {

constexpr const char* pairingTokenPath = "/auth/v1/token";
constexpr const char* pairingOrgsPath = "/api/ruzovired/orgs";
constexpr const char* pairingDevicesPath = "/api/ruzovired/devices";
constexpr const char* pairingTokens = R"({"access_token":"access-new","refresh_token":"refresh-new"})";
// A single workspace is taken without a pick, and the address under "me" is what ends up as the
// stored identity e-mail.
constexpr const char* pairingOneOrg =
    R"({"orgs":[{"id":"org-1","name":"Acme","role":"member","recordingEnabled":true}],)"
    R"("me":{"displayName":"Ada","email":"ada@example.com"}})";
// The order is neither by name nor by id, so a list that had been sorted on the way would show.
constexpr const char* pairingTwoOrgs =
    R"({"orgs":[{"id":"org-2","name":"Zeta","role":"member","recordingEnabled":true},)"
    R"({"id":"org-1","name":"Acme","role":"admin","recordingEnabled":true}]})";
constexpr const char* pairingRegistered = R"({"deviceId":"device-new","deviceSecret":"secret-new"})";

// The browser sign-in's end against the loopback server as auth provider and workspace server; the
// keyring is the scripted one, the sign-in began on the model.
class MenuBarModelPairing : public RecordingFlowsFixture {
  protected:
    // Builds a model wired to the loopback server, starts it and begins a sign-in, so an attempt
    // is already waiting on return. Whatever a test changes in the fixture, such as the keyring,
    // withoutABrowser or the server's script, is set before this call. A pinned workspace goes
    // into the environment and makes the directory needless.
    MenuBarModel& buildSigningIn(std::optional<std::string> pinnedOrg = std::nullopt) {
        auto deps = dependencies();
        const Url base = *Url::parse(server.baseURL() + "/");
        deps.env = AppEnvironment(base, *Url::parse("https://a.example/appcast.xml"), base, "pairing-anon",
                                  std::move(pinnedOrg), std::string("bypass-1"), "ai.brenvale.ruzovired");
        const auto transport = std::make_shared<URLSessionTransport>();
        deps.pairing = PKCEPairing::configured(*deps.env, transport);
        deps.registrationTransport = transport;
        deps.flows = nullptr;
        if (keyring)
            deps.store = keyring;
        // Checked after the keyring, so a Secret Service wins if both are set. The store is
        // cleared because the model then builds its own over these calls.
        if (secretService) {
            deps.store = nullptr;
            deps.keyring = secretService;
        }
        deps.openURL = [this](const std::string& url) { opened.push_back(url); };
        if (withoutABrowser)
            deps.openWatchedURL = [this](const std::string& url, std::function<void()> failed) {
                opened.push_back(url);
                // The failure is posted, not called, so it arrives with a later drain of the main
                // executor, when the sign-in has finished beginning. Tests settle before they look
                // for its sentence.
                main->post(std::move(failed));
            };
        deps.deviceName = [this] { return deviceName; };
        deps.appVersion = [this] { return appVersion; };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        // Connected before the sign-in begins, so no completion can be missed.
        QObject::connect(model.get(), &MenuBarModel::signInCompleted, [this] { ++completions; });
        model->halo().beginSignInFromHalo();
        return *model;
    }
    // The callback the browser hands back for the attempt begun last.
    std::string callback() const {
        // Reads the waiting attempt's state without checking that there is one, so it may be
        // called only while an attempt waits. A test that needs the same link twice keeps a copy.
        return "orvik://auth-callback?code=code-1&state=" + model->pairing()->pendingAttempt()->state;
    }
    // The callback taken through the exchange and the directory: the registration is next.
    void runUpToTheRegistration(MenuBarModel& built) {
        // Each round drains the main executor, which queues the next request, and then runs that
        // one request in the background: first the exchange, then the directory. The last drain
        // takes in the list of workspaces and leaves the registration queued but not sent, which
        // is the point where the tests interrupt.
        ASSERT_TRUE(built.handleOpenURL(callback()));
        for (int step = 0; step < 2; ++step) {
            main->drain();
            background->runOne();
        }
        main->drain();
        ASSERT_TRUE(built.signInPhase().is<SignInPhase::Registering>());
    }
    // The callback's exchange is held at the server while the user cancels; then it ends.
    void cancelWhileTheExchangeIsHeld(MenuBarModel& built) {
        // The held exchange blocks the thread that runs it, so it gets a thread of its own while
        // this one waits for the request to reach the server, cancels, and releases the answer.
        // The answer thus arrives for an attempt that is already over.
        ASSERT_TRUE(built.handleOpenURL(callback()));
        main->drain();
        std::thread exchange([this] { background->runOne(); });
        const bool held = server.waitForHeld(1);
        built.halo().cancelSignInFromHalo();
        server.releaseHeld();
        exchange.join();
        settle();
        // Asserted only after the join. A failed assertion returns from the function, and leaving
        // it with the thread still joinable would terminate the whole program.
        ASSERT_TRUE(held) << "the exchange was at the server";
    }
    // handleOpenURL returns true for refused links as well, so true says that the link was taken
    // up, not that it paired anything. What came of it is read after settle().
    void deliver(MenuBarModel& built, const std::string& url) {
        ASSERT_TRUE(built.handleOpenURL(url));
        settle();
    }
    // Looks in the keyring the test supplied, or else in the scripted store. It does not look into
    // secretService, so the test on that service counts its items directly.
    std::optional<std::string> stored(CredentialItem item) {
        return keyring ? keyring->load(item) : store->load(item);
    }
    // Gives the body of the first registration sent, or a JSON null if there was none.
    nlohmann::json registrationBody() const {
        for (const auto& request : server.requests())
            if (request.method == "POST" && request.path() == pairingDevicesPath)
                return nlohmann::json::parse(request.body);
        return nullptr;
    }
    // The keyring the model pairs into; nothing: the scripted one.
    std::shared_ptr<KeychainCredentialStore> keyring;
    // The Secret Service under the model's own keyring store, built as the application builds it;
    // nothing: the keyring above.
    std::shared_ptr<FakeSecretServiceCalls> secretService;
    std::vector<std::string> opened;
    // The opener reports that no browser opened for any page.
    bool withoutABrowser = false;
    std::optional<std::string> deviceName = "Ada's laptop";
    std::optional<std::string> appVersion = "1.4.2";
    int completions = 0;
};

TEST_F(MenuBarModelPairing, OneWorkspaceRegistersAtOnceAndPairsTheComputer) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    // Kept for the second delivery below, as no attempt is waiting any more once the pairing is
    // done.
    const std::string url = callback();

    deliver(built, url);

    EXPECT_EQ(built.signInPhase(), SignInPhase{SignInPhase::Paired{"device-new"}});
    EXPECT_TRUE(built.isPaired());
    EXPECT_EQ(built.flowMap().signIn().workspaceName(), "Acme");
    EXPECT_EQ(requests("POST", pairingDevicesPath), 1u);
    EXPECT_EQ(registrationBody()["deviceName"], "Ada's laptop");
    EXPECT_EQ(registrationBody()["appVersion"], "1.4.2");
    EXPECT_EQ(stored(CredentialItem::accessToken), "access-new");
    EXPECT_EQ(stored(CredentialItem::refreshToken), "refresh-new");
    EXPECT_EQ(stored(CredentialItem::identityEmail), "ada@example.com");
    EXPECT_TRUE(built.flowMap().serverStack().recordingStore()) << "the stack started";
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(built.flowMap().signIn().pendingAuthorizeURL());
    EXPECT_EQ(logs.countContaining("registerDevice: outcome paired(device-new)"), 1);
    // The log is searched for the literal secrets the server handed out, one from the exchange and
    // one from the registration.
    EXPECT_FALSE(logs.contains("access-new")) << "no token reaches a log line";
    EXPECT_FALSE(logs.contains("secret-new"));

    // A sentence set by hand shows whether the repeated callback touches the error at all: both a
    // refusal and a new attempt would replace or clear it.
    built.setLastError("a sentence that stays");
    deliver(built, url);
    EXPECT_EQ(built.lastError(), "a sentence that stays") << "the same callback again changes nothing";
    EXPECT_EQ(requests("POST", pairingTokenPath), 1u);
}

TEST_F(MenuBarModelPairing, TwoWorkspacesWaitForThePickInTheServersOrder) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingTwoOrgs));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    deliver(built, callback());

    const auto* pick = std::get_if<SignInPhase::PickOrg>(&built.signInPhase().value);
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->orgs.size(), 2u);
    EXPECT_EQ(pick->orgs[0].name, "Zeta");
    EXPECT_EQ(requests("POST", pairingDevicesPath), 0u);

    // Both picks are made before any executor runs. The first one, Acme, counts, and the second
    // finds a pick already under way and changes neither the name nor the number of registrations.
    built.halo().selectOrgFromHalo(pick->orgs[1]);
    built.halo().selectOrgFromHalo(pick->orgs[0]);
    EXPECT_EQ(built.flowMap().signIn().workspaceName(), "Acme");
    settle();
    EXPECT_EQ(requests("POST", pairingDevicesPath), 1u) << "two picks in one turn register once";
    EXPECT_TRUE(built.isPaired());
    built.halo().selectOrgFromHalo(pick->orgs[0]);
    settle();
    EXPECT_EQ(requests("POST", pairingDevicesPath), 1u) << "no pick once the list is gone";
}

TEST_F(MenuBarModelPairing, APinnedWorkspaceSkipsTheDirectoryAndKeepsNoIdentity) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    // The address of an earlier identity is planted. Without the directory there is no new one to
    // take its place, so it has to be removed and not left to stand for the wrong user.
    store->save(CredentialItem::identityEmail, "old@example.com");
    // With neither a name nor a version supplied, the registration falls back to "computer" and
    // "0.0.0", as checked below.
    deviceName.reset();
    appVersion.reset();
    auto& built = buildSigningIn("org-pinned");

    deliver(built, callback());

    EXPECT_EQ(requests("GET", pairingOrgsPath), 0u);
    EXPECT_TRUE(built.isPaired());
    EXPECT_FALSE(stored(CredentialItem::identityEmail));
    EXPECT_EQ(registrationBody()["deviceName"], "computer");
    EXPECT_EQ(registrationBody()["appVersion"], "0.0.0");
}

TEST_F(MenuBarModelPairing, FailuresEndSignedOutWithTheirSentence) {
    struct Case {
        const char* name;
        LoopbackAnswer token;
        LoopbackAnswer orgs;
        LoopbackAnswer devices;
        std::string sentence;
        bool tokensKept;
    };
    // Each case breaks one step and leaves the other answers good, so the sentence can come only
    // from that step. An empty list of workspaces is such a break too, although the server
    // answered 200.
    const std::vector<Case> cases = {
        {"directory unavailable", LoopbackAnswer::json(200, pairingTokens), LoopbackAnswer::json(503, "{}"),
         LoopbackAnswer::json(201, pairingRegistered), "Could not list your workspaces (HTTP 503).", false},
        {"no workspace", LoopbackAnswer::json(200, pairingTokens),
         LoopbackAnswer::json(200, R"({"orgs":[]})"), LoopbackAnswer::json(201, pairingRegistered),
         "You are signed in, but not a member of any workspace yet. Create or join one in Orvik on the web, "
         "then sign in again.",
         false},
        {"registration refused", LoopbackAnswer::json(200, pairingTokens),
         LoopbackAnswer::json(200, pairingOneOrg), LoopbackAnswer::json(403, "{}"),
         "Sign-in did not complete. Open the browser again and pick your workspace.", false},
        {"exchange failed", LoopbackAnswer::json(500, "{}"), LoopbackAnswer::json(200, pairingOneOrg),
         LoopbackAnswer::json(201, pairingRegistered),
         "Orvik couldn't reach the server. Try again in a minute.", false},
    };
    // The server is scripted once, with answers behind shared pointers. Writing through the
    // pointers at the top of the loop changes what it sends in the next case, with the same model
    // still running.
    auto token = std::make_shared<LoopbackAnswer>(cases[0].token);
    auto orgs = std::make_shared<LoopbackAnswer>(cases[0].orgs);
    auto devices = std::make_shared<LoopbackAnswer>(cases[0].devices);
    answerWith("POST", pairingTokenPath, token);
    answerWith("GET", pairingOrgsPath, orgs);
    answerWith("POST", pairingDevicesPath, devices);
    auto& built = buildSigningIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *token = c.token;
        *orgs = c.orgs;
        *devices = c.devices;
        // Every case needs a waiting attempt for its callback. The first replaces the one begun by
        // the build, and the later ones follow a case that ended signed out.
        built.halo().beginSignInFromHalo();

        deliver(built, callback());

        EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
        EXPECT_EQ(built.lastError(), c.sentence);
        // Covers tokens that were stored before the failure too: when the directory or the
        // registration fails, the exchange has already succeeded, and its tokens must still be
        // gone.
        EXPECT_EQ(stored(CredentialItem::accessToken).has_value(), c.tokensKept);
        EXPECT_FALSE(stored(CredentialItem::refreshToken));
        EXPECT_FALSE(built.isPaired());
    }
}

// A pasted link meets the checks of a handed-back one: its state must be the waiting attempt's, and
// another one is refused with the attempt still waiting for the right one.
TEST_F(MenuBarModelPairing, WithoutABrowserThePastedCallbackPairsAsAHandedBackOneWould) {
    struct Case {
        const char* name;
        bool ownState;
        bool paired;
        std::optional<std::string> sentence;
    };
    const std::vector<Case> cases = {
        {"another attempt's callback", false, false, std::string(PairingCopy::linkRefused)},
        {"the waiting attempt's callback", true, true, std::nullopt},
    };
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    withoutABrowser = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& built = buildSigningIn();
        // Delivers the posted report that no browser opened, so the sentence and the link are
        // there before anything is pasted.
        settle();
        ASSERT_EQ(built.lastError(), std::string(PairingCopy::browserDidNotOpen));
        ASSERT_TRUE(built.flowMap().signIn().offeredLink());
        const std::string pasted =
            c.ownState ? callback() : "orvik://auth-callback?code=code-1&state=another-attempt";

        built.halo().finishSignInFromHalo(" " + pasted + "\n");
        settle();

        EXPECT_EQ(built.isPaired(), c.paired);
        // The refusal takes the place of the sentence about the browser, and a pairing leaves no
        // sentence at all. The link goes only with the pairing, so after a refusal the user can
        // still try again.
        EXPECT_EQ(built.lastError(), c.sentence);
        EXPECT_EQ(built.flowMap().signIn().offeredLink().has_value(), !c.paired);
    }
    // Counted over both cases together: the refused link is turned away on its state, before any
    // request is sent.
    EXPECT_EQ(requests("POST", pairingTokenPath), 1u) << "only the waiting attempt's code is exchanged";
}

// Any page can open an orvik:// link. One that is not the waiting attempt's callback ends nothing:
// the attempt and its card keep waiting, the card saying a link was refused, and the real callback
// still pairs.
TEST_F(MenuBarModelPairing, AForeignLinkLeavesTheWaitingSignInAndItsCardWaiting) {
    const struct {
        const char* name;
        const char* url;
    } cases[] = {
        {"another host", "orvik://evil-host/?code=c&state=s"},
        {"a forged state", "orvik://auth-callback?code=forged&state=forged"},
        {"no state at all", "orvik://auth-callback?code=forged"},
        {"a bare link", "orvik://auth-callback"},
    };
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    settle();
    // A copy to compare with after each foreign link. The attempt has to stay the same one, state
    // included, or the real callback at the end would no longer match.
    const auto attempt = built.pairing()->pendingAttempt();
    ASSERT_TRUE(attempt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);

        deliver(built, c.url);

        EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
        EXPECT_EQ(built.pairing()->pendingAttempt(), attempt);
        EXPECT_EQ(built.lastError(), std::string(PairingCopy::linkRefused));
        const auto surface = built.haloSurface();
        const auto* card = surface ? surface->get<HaloSignIn>() : nullptr;
        ASSERT_TRUE(card) << "the sign-in card stays up";
        EXPECT_EQ(card->phase, SignInView::Phase::waitingForBrowser());
        EXPECT_EQ(card->lastError, std::string(PairingCopy::linkRefused));
        EXPECT_TRUE(card->signInLink);
    }
    EXPECT_EQ(requests("POST", pairingTokenPath), 0u) << "no refused link is exchanged";

    deliver(built, callback());

    EXPECT_TRUE(built.isPaired());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(built.lastError()) << "the note went with the attempt it was about";

    ASSERT_TRUE(built.signInPhase().is<SignInPhase::Paired>());
    // With no attempt waiting, a forged link is ignored without a sentence, unlike the refusals
    // above.
    deliver(built, "orvik://auth-callback?code=forged&state=forged");
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::Paired>()) << "a link signs no paired computer out";
    EXPECT_FALSE(built.lastError());
}

// Past the callback, a foreign link ends nothing either: the workspace list stays to pick from.
TEST_F(MenuBarModelPairing, AForeignLinkWhileTheWorkspaceIsPickedLeavesTheList) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingTwoOrgs));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    deliver(built, callback());
    ASSERT_TRUE(built.signInPhase().is<SignInPhase::PickOrg>());
    // A copy of the whole phase, so the comparison below covers the listed workspaces and not just
    // the kind of phase.
    const auto picking = built.signInPhase();

    deliver(built, "orvik://auth-callback?code=forged&state=forged");

    EXPECT_EQ(built.signInPhase(), picking);
    EXPECT_FALSE(built.lastError());
}

// An opener may answer that it opened a browser that never shows the page: the link is offered
// all the same, and the callback pasted from it pairs.
TEST_F(MenuBarModelPairing, AnOpenerUnawareOfAMissingBrowserLeavesTheLinkToCopyAndTheCallbackToPaste) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    settle();
    ASSERT_FALSE(built.lastError());
    ASSERT_FALSE(built.flowMap().signIn().browserDidNotOpen());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(built.flowMap().signIn().offeredLink(), opened[0]);

    // The callback goes in without any report of a failed browser, so pasting does not depend on
    // one.
    built.halo().finishSignInFromHalo(callback());
    settle();

    EXPECT_TRUE(built.isPaired());
    EXPECT_FALSE(built.flowMap().signIn().offeredLink());
}

TEST_F(MenuBarModelPairing, ACancelBeforeTheExchangeEndsLeavesNothingStored) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    auto& built = buildSigningIn();
    ASSERT_TRUE(built.handleOpenURL(callback()));
    main->drain();
    // The exchange has succeeded and its answer waits on the main executor. The cancel comes
    // before that answer is handled, so the tokens in it must be dropped and not stored.
    ASSERT_TRUE(background->runOne()) << "the exchange";

    built.halo().cancelSignInFromHalo();
    settle();

    EXPECT_FALSE(stored(CredentialItem::accessToken));
    EXPECT_FALSE(stored(CredentialItem::refreshToken));
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_FALSE(built.lastError());
}

TEST_F(MenuBarModelPairing, ACancelWhileTheExchangeIsHeldAtTheServerLeavesNothingStored) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens).heldUntilReleased());
    // The directory is given a good answer, so the count of zero below shows that the attempt
    // stopped by itself and not for want of one.
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    auto& built = buildSigningIn();

    cancelWhileTheExchangeIsHeld(built);

    EXPECT_FALSE(stored(CredentialItem::accessToken));
    EXPECT_FALSE(stored(CredentialItem::refreshToken));
    EXPECT_EQ(requests("GET", pairingOrgsPath), 0u) << "the cancelled attempt goes no further";
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_FALSE(built.lastError());
    EXPECT_EQ(completions, 0);
}

TEST_F(MenuBarModelPairing, AnOldAttemptOvertakenDuringItsDirectoryFetchLeavesTheNewTokens) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    auto& built = buildSigningIn();
    ASSERT_TRUE(built.handleOpenURL(callback()));
    // Three steps bring the old attempt between its exchange and its directory answer: the first
    // drain queues the exchange, runOne() performs it, and the second drain stores the tokens and
    // queues the directory fetch.
    main->drain();
    background->runOne();
    main->drain();
    ASSERT_EQ(stored(CredentialItem::accessToken), "access-new") << "the old attempt stored its tokens";

    built.halo().beginSignInFromHalo();
    // Stands for the tokens of the new attempt. When the old one then finds itself overtaken, its
    // tidying up must not take away what it did not store.
    store->save(CredentialItem::accessToken, "access-newer");
    settle();

    EXPECT_EQ(stored(CredentialItem::accessToken), "access-newer");
    EXPECT_EQ(stored(CredentialItem::refreshToken), "refresh-new");
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::WaitingForBrowser>());
    EXPECT_TRUE(logs.contains("completePairing: overtaken by a Cancel or a new attempt, nothing stored"));
}

TEST_F(MenuBarModelPairing, AnOvertakenRegistrationThatCannotReadTheKeyringLeavesEveryItem) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    runUpToTheRegistration(built);

    built.halo().beginSignInFromHalo();
    // The keyring is locked just while the overtaken registration runs, and opened again so that
    // the test can read it. Unable to see whose tokens are stored, the old attempt must delete
    // none, and the model reports that credentials remain.
    store->locked = true;
    settle();
    store->locked = false;

    EXPECT_TRUE(built.hasResidualCredentials());
    EXPECT_EQ(stored(CredentialItem::accessToken), "access-new");
    EXPECT_EQ(stored(CredentialItem::refreshToken), "refresh-new");
    EXPECT_FALSE(built.isPaired());
}

TEST_F(MenuBarModelPairing, APickThatComesTooLateOrWithoutATokenSendsNothing) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingTwoOrgs));
    auto& built = buildSigningIn();
    const RuzoviredOrg org{"org-1", "Acme", "member", true};
    // The phase is still waiting for the browser, with no list to pick from, so the pick is
    // ignored and does not disturb the attempt.
    built.halo().selectOrgFromHalo(org);
    settle();
    EXPECT_EQ(requests("POST", pairingDevicesPath), 0u) << "waiting for the browser";

    deliver(built, callback());
    // Removes the token between the exchange and the pick. The registration needs it, so the pick
    // ends signed out without sending a request.
    store->deleteItem(CredentialItem::accessToken);
    built.halo().selectOrgFromHalo(org);
    settle();

    EXPECT_EQ(built.lastError(), "Session expired before the workspace was chosen. Sign in again.");
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(requests("POST", pairingDevicesPath), 0u);
}

TEST_F(MenuBarModelPairing, APickWithoutAConfigurationSaysSignInIsUnavailable) {
    withEnvironment = false;
    auto& built = buildFlows(false);
    ASSERT_FALSE(built.env());
    // With a token present, the missing configuration is the only thing left that can stop the
    // pick.
    store->save(CredentialItem::accessToken, "access-new");
    const RuzoviredOrg org{"org-1", "Acme", "member", true};
    // Set by hand, because without a configuration no sign-in can begin and reach the list by
    // itself.
    built.setSignInPhase(SignInPhase{SignInPhase::PickOrg{{org}}});

    built.halo().selectOrgFromHalo(org);
    settle();

    EXPECT_EQ(built.lastError(), std::string(PairingCopy::notConfigured));
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_EQ(requests("POST", pairingDevicesPath), 0u);
    EXPECT_EQ(logs.countContaining("selectOrg: pairing not configured"), 1);
}

// The same sign-in over the desktop keyring (gnome-keyring on a private session bus, started by
// scripts/test), under a service of the test's own.
class MenuBarModelPairingOnTheKeyring : public MenuBarModelPairing {
  protected:
    void SetUp() override {
        ORVIK_REQUIRE_KEYRING_SESSION();
        keyring = desktop;
    }
    // The items are in a real keyring and would outlive the test, so they are deleted here. It
    // goes through desktop, which exists from construction, and a failed deletion does not fail
    // the test.
    void TearDown() override {
        try {
            desktop->deleteAll();
        } catch (const std::exception&) {
            // Nothing was stored.
        }
    }
    // What "secret-tool lookup" prints for the item: its secret, or nothing.
    std::string secretToolLookup(CredentialItem item) const {
        // Asks a separate program instead of the store under test, so an item counts only if it
        // was written under the attributes that others search by.
        return secretToolOutput("lookup service " + service + " account " + std::string(rawValue(item)));
    }
    // The random part gives each test a service of its own, so leftovers or a parallel run cannot
    // be mistaken for its items. It has to stay above desktop, whose initializer reads it.
    std::string service = "ai.brenvale.ruzovired.test-" + Uuid::random().string();
    std::shared_ptr<KeychainCredentialStore> desktop =
        std::make_shared<KeychainCredentialStore>(service, true, std::make_shared<LibsecretCalls>());
};

TEST_F(MenuBarModelPairingOnTheKeyring, APairingLeavesItsItemsWhereOtherProgramsFindThem) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();

    deliver(built, callback());

    ASSERT_TRUE(built.isPaired());
    const struct {
        CredentialItem item;
        const char* secret;
    } expected[] = {
        {CredentialItem::accessToken, "access-new"},
        {CredentialItem::refreshToken, "refresh-new"},
        {CredentialItem::deviceId, "device-new"},
        {CredentialItem::deviceSecret, "secret-new"},
        {CredentialItem::orgId, "org-1"},
    };
    // Besides the two tokens, a pairing writes the device's id and secret and the chosen
    // workspace, and each is looked up by its own account name.
    for (const auto& c : expected) {
        SCOPED_TRACE(std::string(rawValue(c.item)));
        EXPECT_EQ(secretToolLookup(c.item), c.secret);
    }
}

TEST_F(MenuBarModelPairingOnTheKeyring, ACancelWhileTheExchangeIsHeldLeavesTheKeyringEmpty) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens).heldUntilReleased());
    auto& built = buildSigningIn();

    cancelWhileTheExchangeIsHeld(built);

    EXPECT_EQ(secretToolLookup(CredentialItem::accessToken), "");
    EXPECT_EQ(secretToolLookup(CredentialItem::refreshToken), "");
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
}

TEST_F(MenuBarModelPairingOnTheKeyring, AnOldAttemptOvertakenDuringItsDirectoryFetchDeletesNothing) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    auto& built = buildSigningIn();
    // Takes the same steps as the test over the scripted store, up to the point where the old
    // tokens are stored and the directory has not answered yet.
    ASSERT_TRUE(built.handleOpenURL(callback()));
    main->drain();
    background->runOne();
    main->drain();
    ASSERT_EQ(secretToolLookup(CredentialItem::accessToken), "access-new");

    built.halo().beginSignInFromHalo();
    // Written straight to the desktop keyring in the new attempt's place, so the old one meets a
    // token there that it did not store.
    desktop->save(CredentialItem::accessToken, "access-newer");
    settle();

    EXPECT_EQ(secretToolLookup(CredentialItem::accessToken), "access-newer");
    EXPECT_EQ(secretToolLookup(CredentialItem::refreshToken), "refresh-new");
}

// A keyring whose items lock while a registration is overtaken: the Secret Service double.
class MenuBarModelPairingOnALockingKeyring : public MenuBarModelPairing {
  protected:
    // The members used here have their own initializers, which run before this body, so the
    // service name and the double are ready.
    MenuBarModelPairingOnALockingKeyring() {
        keyring = std::make_shared<KeychainCredentialStore>(lockingService, true, secrets);
    }
    // A locked collection: its items are found but withhold their secrets, and nothing can be
    // written into it or deleted from it.
    void lockEveryItem(bool locked) {
        for (const auto item : {CredentialItem::accessToken, CredentialItem::refreshToken})
            secrets->setLocked(lockingService, std::string(rawValue(item)), locked);
        // An empty refusal takes the failure away again, so the same two calls serve both for
        // locking and for unlocking.
        const auto refusal = locked
                                 ? std::optional<CredentialStoreError>(CredentialStoreError::keyringLocked())
                                 : std::nullopt;
        secrets->setFailure(FakeSecretServiceCalls::Call::store, refusal);
        secrets->setFailure(FakeSecretServiceCalls::Call::clear, refusal);
    }
    const std::string lockingService = "ai.brenvale.ruzovired.locking";
    std::shared_ptr<FakeSecretServiceCalls> secrets = std::make_shared<FakeSecretServiceCalls>();
};

TEST_F(MenuBarModelPairingOnALockingKeyring, AnOvertakenRegistrationLeavesEveryItemAndSaysSomeRemain) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();
    runUpToTheRegistration(built);

    built.halo().beginSignInFromHalo();
    // Locked after the new attempt has begun and before the old registration runs, so the old one
    // finds out that it was overtaken while it can neither read nor delete.
    lockEveryItem(true);
    settle();

    EXPECT_TRUE(built.hasResidualCredentials());
    EXPECT_FALSE(built.isPaired());
    // peek() looks into the double itself and sees the secret despite the lock. Reading through
    // the store, as stored() does, has to wait until the items are unlocked.
    EXPECT_EQ(secrets->peek(lockingService, "access_token"), "access-new");
    EXPECT_EQ(secrets->peek(lockingService, "refresh_token"), "refresh-new");
    lockEveryItem(false);
    EXPECT_EQ(stored(CredentialItem::accessToken), "access-new");
}

// The application's keyring store over a Secret Service that accepts every write and keeps
// nothing.
class MenuBarModelPairingOnAForgetfulKeyring : public MenuBarModelPairing {
  protected:
    MenuBarModelPairingOnAForgetfulKeyring() {
        secretService = std::make_shared<FakeSecretServiceCalls>();
        // The writes themselves succeed, so the loss can only be noticed by reading the items
        // back.
        secretService->setLostStores(FakeSecretServiceCalls::LostStore::keepsNothing);
    }
};

TEST_F(MenuBarModelPairingOnAForgetfulKeyring, ARegistrationTheKeyringDidNotKeepEndsSignedOutSayingSo) {
    server.script("POST", pairingTokenPath, LoopbackAnswer::json(200, pairingTokens));
    server.script("GET", pairingOrgsPath, LoopbackAnswer::json(200, pairingOneOrg));
    server.script("POST", pairingDevicesPath, LoopbackAnswer::json(201, pairingRegistered));
    auto& built = buildSigningIn();

    deliver(built, callback());

    // The server did register the computer, yet the model must not count as paired: without its
    // stored credentials the pairing would be lost. It ends signed out with the sentence that it
    // could not save.
    EXPECT_EQ(requests("POST", pairingDevicesPath), 1u);
    EXPECT_TRUE(built.signInPhase().is<SignInPhase::SignedOut>());
    EXPECT_FALSE(built.isPaired());
    EXPECT_EQ(built.lastError(), std::string(PairingCopy::couldNotSave));
    EXPECT_FALSE(built.flowMap().serverStack().recordingStore()) << "the stack started";
    EXPECT_EQ(secretService->itemCount(), 0u);
}

}  // namespace
}  // namespace ruzovired::testing
