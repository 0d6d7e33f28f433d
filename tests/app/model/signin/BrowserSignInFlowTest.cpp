/*
 * Checks the browser sign-in by itself: a missing collaborator refuses construction, a missing
 * timer is only logged, and work queued by a workspace pick does nothing once the sign-in is
 * destroyed. Each test starts from the complete set that dependencies() gives and alters at most
 * one field of it. The executors are manual, so what the sign-in posts waits in a queue until a
 * test drains it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "model/doubles/ScriptedSignInProgress.h"
#include "model/signin/BrowserSignIn.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

// The sign-in on its own, over a scripted progress and a keyring in memory holding an attempt's
// access token, configured for a server with no pinned workspace; nothing is opened for real.
class BrowserSignInFlow : public ::testing::Test {
  protected:
    // With a token in the keyring, a pick cannot stop early for want of one, so an empty call list
    // in the late-pick test has to come from the destroyed flow.
    BrowserSignInFlow() { store->save(CredentialItem::accessToken, "access-1"); }

    // The set is new on each call, but the executors and the store are the fixture's own, so a
    // test can drain them after the flow is gone. The timer stub drops its callback, so no timeout
    // ever fires here.
    BrowserSignIn::Dependencies dependencies() {
        const Url base = *Url::parse("https://api.example/");
        return {.mainExecutor = main,
                .background = background,
                .store = store,
                .env = AppEnvironment(base, *Url::parse("https://a.example/appcast.xml"), base, "anon",
                                      std::nullopt, std::nullopt, "ai.brenvale.ruzovired"),
                .openPage = [this](const std::string& url,
                                   const std::function<void()>&) { opened.push_back(url); },
                .scheduleAfter = [](double, std::function<void()>) { return std::function<void()>([] {}); }};
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    ScriptedSignInProgress progress;
    std::vector<std::string> opened;
    LogCapture logs;
};

TEST_F(BrowserSignInFlow, ItIsNotBuiltWithoutItsCollaborators) {
    const struct {
        const char* name;
        void (*remove)(BrowserSignIn::Dependencies&);
    } cases[] = {
        {"no main executor", [](BrowserSignIn::Dependencies& deps) { deps.mainExecutor = nullptr; }},
        {"no background executor", [](BrowserSignIn::Dependencies& deps) { deps.background = nullptr; }},
        {"no keyring", [](BrowserSignIn::Dependencies& deps) { deps.store = nullptr; }},
        {"no page opener", [](BrowserSignIn::Dependencies& deps) { deps.openPage = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.remove(deps);
        EXPECT_THROW(BrowserSignIn(std::move(deps), progress), std::invalid_argument);
    }
}

TEST_F(BrowserSignInFlow, WithoutATimerTheBuildSaysAnAttemptWaitsWithoutEnd) {
    auto deps = dependencies();
    deps.scheduleAfter = nullptr;
    const auto flow = std::make_shared<BrowserSignIn>(std::move(deps), progress);
    EXPECT_TRUE(logs.contains("sign-in: no timer, an attempt waits for its callback without end"));
}

TEST_F(BrowserSignInFlow, AWorkspacePickLandingAfterTheFlowIsGoneRegistersNothing) {
    RuzoviredOrg acme;
    acme.id = "org-1";
    acme.name = "Acme";
    auto flow = std::make_shared<BrowserSignIn>(dependencies(), progress);
    // A pick counts only while the phase lists workspaces, so the phase is put in place before
    // selectOrg.
    progress.phase = SignInPhase{SignInPhase::PickOrg{{acme}}};
    flow->selectOrg(acme);
    // The name is set before either executor has run, which proves that the pick was accepted and
    // its work queued before the flow is destroyed.
    EXPECT_EQ(flow->workspaceName(), "Acme");
    flow.reset();

    main->drain();
    background->drain();

    EXPECT_TRUE(progress.calls.empty());
}

}  // namespace
}  // namespace ruzovired::testing
