/*
 * Runs token refresh, device registration and sign-out over the real caching and keyring stores,
 * with a keyring double that can accept a write or deletion without carrying it out. Each test
 * first stores and reads its items so that they are cached, then switches the double to misbehave,
 * runs the operation and checks the reported result. Afterwards it compares what the store answers
 * with what the double holds, because a cache that trusted its own writes would hide the loss.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/CachingCredentialStore.h"
#include "auth/DeviceRegistration.h"
#include "auth/DeviceSignOut.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/SignOutError.h"
#include "auth/TokenRefresher.h"
#include "auth/doubles/FakeSecretServiceCalls.h"
#include "auth/doubles/StubTransport.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using LostStore = FakeSecretServiceCalls::LostStore;

constexpr const char* kKeyringService = "ai.brenvale.ruzovired";

// The store stack the application builds (each item read from the keyring once per process, over
// the keyring store) over a keyring double whose writes can be accepted and then lost.
struct KeyringStack {
    // The keyring is declared before the store because the store's initialiser uses it, and
    // members are initialised in declaration order. Both the test and the store share ownership,
    // so the test can change the double's behaviour while the stack is in use.
    std::shared_ptr<FakeSecretServiceCalls> keyring = std::make_shared<FakeSecretServiceCalls>();
    std::shared_ptr<CredentialStore> store = std::make_shared<CachingCredentialStore>(
        std::make_shared<KeychainCredentialStore>(kKeyringService, true, keyring));

    // Stored and read once, as the running process did before the write that goes astray, so the
    // answer sits in memory.
    void storeAndRead(CredentialItem item, const std::string& value) {
        store->save(item, value);
        // A failed ASSERT returns only from this helper: the failure is recorded, but the calling
        // test goes on.
        ASSERT_EQ(store->load(item), value);
    }
    // Asks the double directly instead of going through the store, so the cache cannot influence
    // the answer.
    std::optional<std::string> inKeyring(CredentialItem item) const {
        return keyring->peek(kKeyringService, std::string(rawValue(item)));
    }
};

struct LostStoreCase {
    const char* name;
    std::optional<LostStore> lost;
};

// The keyring that keeps every write is the control: the same stack succeeds over it.
const std::vector<LostStoreCase>& lostStoreCases() {
    static const std::vector<LostStoreCase> cases = {
        {"keeps every write", std::nullopt},
        {"accepts writes and keeps the old values", LostStore::keepsOldValue},
        {"accepts writes and keeps nothing", LostStore::keepsNothing},
    };
    return cases;
}

HTTPResponse providerTokens(const std::string& access, const std::string& refresh) {
    return HTTPResponse{
        200, R"({"access_token":")" + access + R"(","refresh_token":")" + refresh + R"("})", {}};
}

TEST(KeyringReadBackTest, RefreshedTokensTheKeyringDidNotKeepFailThePersistenceCheck) {
    for (const auto& lostCase : lostStoreCases()) {
        SCOPED_TRACE(lostCase.name);
        KeyringStack stack;
        stack.storeAndRead(CredentialItem::refreshToken, "refresh-0");
        stack.storeAndRead(CredentialItem::accessToken, "access-0");
        // Switched on only after both items are stored and cached, so the refresh is the first
        // write that can go astray.
        stack.keyring->setLostStores(lostCase.lost);
        auto refresher = TokenRefresher::create(
            stack.store, std::make_shared<FakeMonotonicClock>(0), nullptr,
            [](const std::string&) { return providerTokens("access-1", "refresh-1"); });

        if (!lostCase.lost) {
            // In the control case both new tokens are returned and the generation moves from 0 to
            // 1. Where a write is lost, it has to stay at 0, so nobody can take the failed refresh
            // for a new set of tokens.
            EXPECT_EQ(refresher->refresh(std::nullopt), (RefreshedTokens{"access-1", "refresh-1"}));
            EXPECT_EQ(refresher->generation(), 1);
        } else {
            try {
                refresher->refresh(std::nullopt);
                // Reached only if refresh returns normally. ADD_FAILURE does not leave the test,
                // so the generation and the stored items are still checked.
                ADD_FAILURE() << "a lost write was reported as stored";
            } catch (const RefreshError& error) {
                EXPECT_EQ(error, RefreshError::persistenceFailed("read-back did not match what was written"));
            }
            EXPECT_EQ(refresher->generation(), 0);
        }
        // Requests after it send what the keyring holds, never the tokens it failed to keep.
        for (CredentialItem item : {CredentialItem::accessToken, CredentialItem::refreshToken}) {
            // Comparing with the keyring's own content instead of fixed strings lets one loop
            // serve all three cases, whether the old value, the new one or nothing is left.
            EXPECT_EQ(stack.store->load(item), stack.inKeyring(item)) << rawValue(item);
        }
    }
}

TEST(KeyringReadBackTest, RegistrationWhoseItemsTheKeyringDidNotKeepFailsToStore) {
    for (const auto& lostCase : lostStoreCases()) {
        SCOPED_TRACE(lostCase.name);
        KeyringStack stack;
        // The refresh token is not an argument of registerDevice, yet the expected credentials
        // contain refresh-1, so it must be in the store before the call.
        stack.storeAndRead(CredentialItem::refreshToken, "refresh-1");
        // Left by an earlier pairing: the value a keyring that loses the write still answers.
        stack.storeAndRead(CredentialItem::deviceId, "dev-0");
        stack.keyring->setLostStores(lostCase.lost);
        StubTransport transport(HTTPResponse{201, R"({"deviceId":"dev-1","deviceSecret":"secret-1"})", {}});

        const auto outcome =
            DeviceRegistration::registerDevice(*Url::parse("http://127.0.0.1:9/"), "access-1", "org-1",
                                               "laptop", "1.0", *stack.store, std::nullopt, transport);

        // The server accepts the device with 201 in every case, so only storing can fail. On
        // success the device id and secret come from the response body, and the access token and
        // org id from the arguments.
        EXPECT_EQ(outcome, lostCase.lost ? PairingOutcome::failed(PairingCallbackError::storeFailed())
                                         : PairingOutcome::paired(Credentials{"access-1", "refresh-1",
                                                                              "dev-1", "secret-1", "org-1"}));
        for (CredentialItem item : {CredentialItem::deviceId, CredentialItem::deviceSecret,
                                    CredentialItem::accessToken, CredentialItem::orgId}) {
            EXPECT_EQ(stack.store->load(item), stack.inKeyring(item)) << rawValue(item);
        }
    }
}

// The sign-out outcome and both errors are compared with this list as a whole, so both the order
// of the names and their completeness are part of what is checked.
std::vector<std::string> allNamesAscending() {
    std::vector<std::string> names;
    for (CredentialItem item : kAllCredentialItems) {
        names.emplace_back(rawValue(item));
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct WipeCase {
    const char* name;
    std::function<void(FakeSecretServiceCalls&)> misbehave;
    std::optional<SignOutError> expected;  // nothing: the wipe is verified
};

TEST(KeyringReadBackTest, SignOutChecksTheWipeInTheKeyringItself) {
    const std::vector<WipeCase> cases = {
        {"deletes every item", [](FakeSecretServiceCalls&) {}, std::nullopt},
        {"accepts the deletions and keeps the items",
         [](FakeSecretServiceCalls& keyring) { keyring.setClearsIgnored(true); },
         SignOutError::credentialsSurvived(allNamesAscending())},
        {"accepts the deletions and then refuses to be read",
         [](FakeSecretServiceCalls& keyring) {
             keyring.setFailure(FakeSecretServiceCalls::Call::search, CredentialStoreError::keyringLocked());
         },
         SignOutError::wipeUnverified(allNamesAscending())},
    };
    for (const auto& wipeCase : cases) {
        SCOPED_TRACE(wipeCase.name);
        KeyringStack stack;
        for (CredentialItem item : kAllCredentialItems) {
            stack.storeAndRead(item, "value");
        }
        // Applied once every item is in place: the setup meets a well-behaved keyring and only the
        // sign-out meets the fault.
        wipeCase.misbehave(*stack.keyring);
        DeviceSignOut signOut(stack.store, [] {});

        // Stays empty when perform returns normally, so a sign-out that wrongly reports success
        // fails the comparison with the expected error below.
        std::optional<SignOutError> failure;
        try {
            EXPECT_EQ(signOut.perform(), SignOutOutcome{allNamesAscending()});
        } catch (const SignOutError& error) {
            failure = error;
        }

        EXPECT_EQ(failure, wipeCase.expected);
        // What the keyring kept is what later reads answer; an item it would not read is not
        // remembered as gone.
        for (CredentialItem item : kAllCredentialItems) {
            EXPECT_EQ(loadQuietly(*stack.store, item), stack.inKeyring(item)) << rawValue(item);
        }
    }
}

}  // namespace
}  // namespace ruzovired
