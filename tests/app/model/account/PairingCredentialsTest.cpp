/*
 * Checks how PairingCredentials turns what a keyring holds into a published pairing state. The
 * tests build the credentials over the fixture's store, timers and publication, steer those
 * doubles, then read the outcome back from them. A readable keyring leads to a paired or unpaired
 * announcement, while a locked one leaves a single retry waiting until a read succeeds. The last
 * test follows a token refresher from makeRefresher to the function that refreshAhead hands out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/CredentialItem.h"
#include "auth/RefreshError.h"
#include "auth/TokenRefresher.h"
#include "common/LogCapture.h"
#include "diagnostics/RecordingEventLog.h"
#include "model/account/PairingCredentials.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/ScriptedPairingPublication.h"
#include "support/Url.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;

// The credentials on their own: a keyring in memory that can be locked, timers run by hand and the
// published state noted in order.
class PairingCredentialsTest : public ::testing::Test {
  protected:
    // The store is taken from the fixture at the moment of the call, so a test that replaces it
    // must do so before calling this. Left out, the refresher factory is an empty function, which
    // the credentials accept.
    std::shared_ptr<PairingCredentials> make(PairingCredentials::MakeTokenRefresher makeRefresher = {}) {
        return std::make_shared<PairingCredentials>(
            PairingCredentials::Dependencies{.store = store,
                                             .eventLog = eventLog,
                                             .scheduleAfter = timers.schedule(),
                                             .makeTokenRefresher = std::move(makeRefresher)},
            publication);
    }
    // These are the same five items that the decision test below counts as fully paired. The
    // device id matters most to the assertions, because it is the value the paired phase carries.
    void pairKeyring() {
        store->save(CredentialItem::refreshToken, "refresh-1");
        store->save(CredentialItem::accessToken, "access-1");
        store->save(CredentialItem::deviceId, "device-1");
        store->save(CredentialItem::deviceSecret, "secret-1");
        store->save(CredentialItem::orgId, "org-1");
    }
    static AppEnvironment environment() {
        return AppEnvironment(*Url::parse("http://127.0.0.1:9/"),
                              *Url::parse("https://a.example/appcast.xml"),
                              *Url::parse("https://127.0.0.1:9/"), "account-test-anon", std::nullopt,
                              std::nullopt, "ai.brenvale.ruzovired");
    }

    // Shared with the credentials under test, so locking or unlocking it after they are built
    // changes what their next read meets.
    std::shared_ptr<ScriptedCredentialStore> store = std::make_shared<ScriptedCredentialStore>();
    std::shared_ptr<RecordingEventLog> eventLog = std::make_shared<RecordingEventLog>();
    ManualScheduleAfter timers;
    ScriptedPairingPublication publication;
};

TEST_F(PairingCredentialsTest, BuildingWithoutAKeyringStoreOrAnEventLogIsRefused) {
    // Both cases supply the timer, so the refusal can only come from the dependency named in the
    // case. The refresher factory is absent from both as well, but make() leaves it empty without
    // harm.
    const struct {
        const char* lacking;
        PairingCredentials::Dependencies dependencies;
    } cases[] = {
        {"keyring store", {.eventLog = eventLog, .scheduleAfter = timers.schedule()}},
        {"event log", {.store = store, .scheduleAfter = timers.schedule()}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(PairingCredentials(c.dependencies, publication), std::invalid_argument) << c.lacking;
}

// An incomplete set is not paired: an access token alone is reported as residue, which keeps it
// apart from an empty keyring. Since all items hold the text "stored" here, the paired phase is
// expected to carry that as its device id.
TEST_F(PairingCredentialsTest, TheStoredItemsDecideWhetherThisComputerIsPairedOrHoldsLeftovers) {
    const struct {
        const char* name;
        std::vector<CredentialItem> stored;
        Calls calls;
        SignInPhase phase;
    } cases[] = {
        {"every pairing item",
         {CredentialItem::refreshToken, CredentialItem::accessToken, CredentialItem::deviceId,
          CredentialItem::deviceSecret, CredentialItem::orgId},
         {"pairing paired", "phase changed"},
         SignInPhase{SignInPhase::Paired{"stored"}}},
        {"an access token alone",
         {CredentialItem::accessToken},
         {"pairing unpaired residue", "phase changed"},
         {}},
        {"nothing", {}, {"pairing unpaired", "phase changed"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Store and publication outlive a single case, so both start afresh; otherwise items and
        // calls of the case before would be counted in this one. The store must be replaced before
        // make() copies the pointer.
        store = std::make_shared<ScriptedCredentialStore>();
        publication = ScriptedPairingPublication{};
        for (const auto item : c.stored)
            store->save(item, "stored");
        const auto credentials = make();

        credentials->refresh();

        EXPECT_EQ(publication.calls, c.calls);
        EXPECT_EQ(publication.phase, c.phase);
        EXPECT_FALSE(credentials->unreadable());
        // A readable keyring, even an empty one, needs no retry; only a refusal to read sets a
        // timer.
        EXPECT_EQ(timers.pending(), 0u);
    }
}

TEST_F(PairingCredentialsTest, ALockedKeyringIsAnnouncedOnceAndItsOpeningOnce) {
    pairKeyring();
    store->locked = true;
    // Starting from a paired phase lets the test see the refused read take it back to the default
    // one.
    publication.phase = SignInPhase{SignInPhase::Paired{"device-1"}};
    const auto credentials = make();

    credentials->refresh();
    EXPECT_TRUE(credentials->unreadable());
    EXPECT_EQ(publication.calls, (Calls{"pairing unpaired", "phase changed"}));
    EXPECT_EQ(publication.phase, SignInPhase{});

    // The waiting retry runs here and meets a locked keyring again, so another has to be set.
    // becameActive then reads as well and must not leave a second timer beside it, hence the one
    // still pending.
    timers.advance(PairingCredentials::retrySeconds);
    credentials->becameActive();
    EXPECT_EQ(publication.calls.size(), 4u) << "still locked: the card hears of nothing new";
    EXPECT_EQ(timers.pending(), 1u) << "one retry waits, however often the keyring refused";

    store->locked = false;
    // Coming to the front reads at once instead of waiting for the timer. The items saved before
    // the lock are still there, so the phase returns to device-1.
    credentials->becameActive();
    EXPECT_FALSE(credentials->unreadable());
    EXPECT_EQ(publication.calls.back(), "keyring opened");
    EXPECT_EQ(publication.phase, SignInPhase{SignInPhase::Paired{"device-1"}});
    EXPECT_EQ(timers.pending(), 0u) << "the retry ends once the keyring answered";

    const auto reads = store->loads();
    credentials->becameActive();
    credentials->refresh();
    EXPECT_EQ(std::count(publication.calls.begin(), publication.calls.end(), "keyring opened"), 1);
    EXPECT_GT(store->loads(), reads) << "only an explicit read goes back to a readable keyring";
}

TEST_F(PairingCredentialsTest, ARetryDueAfterTheCredentialsAreGoneReadsNothing) {
    store->locked = true;
    auto credentials = make();
    credentials->refresh();
    ASSERT_EQ(timers.pending(), 1u);

    // This drops the last owner while the retry is still scheduled. The timer's callback must
    // neither keep the credentials alive nor reach into them. Store and timers belong to the
    // fixture, so a stray read would still show in the load count.
    credentials.reset();
    store->locked = false;
    const auto reads = store->loads();
    timers.advance(PairingCredentials::retrySeconds);

    EXPECT_EQ(store->loads(), reads);
}

TEST_F(PairingCredentialsTest, TheRenewalAheadIsTheLastBuildsRefresher) {
    // Set up before any credentials exist, so that the message logged near the end of the test is
    // caught.
    LogCapture logs;
    int requests = 0;
    // Builds a real refresher from the keyring and event log that the credentials pass in, with a
    // transport that counts its calls and then fails. The count and the logged event therefore
    // prove which objects were wired together.
    const auto credentials = make([&requests](const AppEnvironment&, std::shared_ptr<CredentialStore> keyring,
                                              std::shared_ptr<RuzoviredEventLog> log) {
        return TokenRefresher::create(keyring, std::make_shared<FakeMonotonicClock>(0), std::move(log),
                                      [&requests](const std::string&) -> HTTPResponse {
                                          ++requests;
                                          throw std::runtime_error("offline");
                                      });
    });
    EXPECT_FALSE(credentials->refreshAhead()) << "no renewal before the first build";

    // Stored before the renewal runs, so that it has a refresh token to work with and gets as far
    // as the transport.
    pairKeyring();
    const auto refresher = credentials->makeRefresher(environment());
    ASSERT_TRUE(refresher);
    // refreshAhead returns a function, and the renewal happens when that function is called. The
    // transport's runtime_error comes out of it as a RefreshError.
    const auto renew = credentials->refreshAhead();
    ASSERT_TRUE(renew);
    EXPECT_THROW(renew(), RefreshError);
    EXPECT_GT(requests, 0) << "the renewal went through the build's refresher";
    ASSERT_EQ(eventLog->events().size(), 1u) << "the refresher was given the model's event log";
    EXPECT_EQ(eventLog->events().front().kind(), "authRefresh");

    // With no factory there is nothing to build with, so the result is null and a log line tells
    // of it instead of an exception.
    const auto withoutFactory = make();
    EXPECT_EQ(withoutFactory->makeRefresher(environment()), nullptr);
    EXPECT_TRUE(logs.contains("the build's token refresher"));
}

}  // namespace
}  // namespace ruzovired::testing
