/*
 * Covers the credential layer from item names up to whole stores. Items map to fixed account
 * names, and those names key the values in the keyring. One parameterised suite holds three store
 * arrangements to the same rules for absent, empty, replaced and deleted values, and the keyring
 * store then gets its own tests for locked items, failing calls and text that is not UTF-8. The
 * double of the keyring calls is shared between test and store, so a test can plant values or
 * failures beneath the store's own interface. Separate tests cover a wipe that fails part way and
 * the switch for the development fallback.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "auth/CachingCredentialStore.h"
#include "auth/CredentialItem.h"
#include "auth/Credentials.h"
#include "auth/DevKeychainFallback.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/doubles/FakeSecretServiceCalls.h"
#include "auth/doubles/InMemoryCredentialStore.h"

namespace ruzovired {
namespace {

constexpr const char* kService = "ai.brenvale.ruzovired";

// The names are the lookup keys of values already saved, so renaming one would make its stored
// value unreachable. The order matters too, because a wipe walks the items in it.
TEST(CredentialItemTest, AccountNamesInDeclarationOrderAndBack) {
    const std::vector<std::string> expected = {"refresh_token",
                                               "access_token",
                                               "device_id",
                                               "device_secret",
                                               "org_id",
                                               "identity_display_name",
                                               "identity_email",
                                               "identity_avatar_url",
                                               "device_registered_at",
                                               "device_last_seen_at"};
    ASSERT_EQ(kAllCredentialItems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(kAllCredentialItems[i]), expected[i]);
        EXPECT_EQ(credentialItemFromRawValue(expected[i]), kAllCredentialItems[i]);
    }
    // Matching is exact: a difference in letter case or an empty name gives no item instead of a
    // near match.
    EXPECT_EQ(credentialItemFromRawValue("Access_Token"), std::nullopt);
    EXPECT_EQ(credentialItemFromRawValue(""), std::nullopt);
    // The three-iterator form compares only as many entries as the pairing list has, so this
    // checks that the pairing items are a prefix of the full list.
    EXPECT_TRUE(std::equal(kPairingCredentialItems.begin(), kPairingCredentialItems.end(),
                           kAllCredentialItems.begin()));
}

TEST(CredentialsTest, DebugTextNeverShowsTheSecrets) {
    // The fields are positional: access token, refresh token, device id, device secret,
    // organisation id. Swapping two of these strings would still compile, so the printed text
    // below also guards their order.
    Credentials credentials{"ACCESS-SECRET", "REFRESH-SECRET", "dev-1", "DEVICE-SECRET", "org-9"};
    std::ostringstream printed;
    printed << credentials;
    EXPECT_EQ(printed.str(),
              "Credentials(deviceId: dev-1, orgId: org-9, accessToken: <redacted>, refreshToken: <redacted>, "
              "deviceSecret: <redacted>)");
}

TEST(CredentialStoreErrorTest, TextFormNamesTheKindAndStatus) {
    EXPECT_STREQ(CredentialStoreError::unexpectedStatus(7).what(), "unexpectedStatus(7)");
    EXPECT_STREQ(CredentialStoreError::encodingFailed().what(), "encodingFailed");
    EXPECT_STREQ(CredentialStoreError::keyringLocked().what(), "keyringLocked");
    EXPECT_STREQ(CredentialStoreError::keyringUnreachable().what(), "keyringUnreachable");
    // Equality covers the status number as well as the kind, which lets the tests compare a caught
    // error with an expected one directly.
    EXPECT_EQ(CredentialStoreError::unexpectedStatus(7), CredentialStoreError::unexpectedStatus(7));
    EXPECT_FALSE(CredentialStoreError::unexpectedStatus(7) == CredentialStoreError::unexpectedStatus(8));
}

// The semantics every store shares, run against the in-memory store, the keyring store over the
// double of the Secret Service calls, and the caching store over the latter.
class CredentialStoreContract : public ::testing::TestWithParam<std::string> {
  protected:
    // Builds the store named by the parameter. The "keyring" and "caching" cases both start from a
    // keyring store over a fresh double, and "caching" then wraps that store, so its misses and
    // writes have a real keyring store beneath them.
    void SetUp() override {
        if (GetParam() == "memory") {
            store = std::make_shared<InMemoryCredentialStore>();
            return;
        }
        store = std::make_shared<KeychainCredentialStore>(kService, true,
                                                          std::make_shared<FakeSecretServiceCalls>());
        if (GetParam() == "caching") {
            store = std::make_shared<CachingCredentialStore>(store);
        }
    }
    std::shared_ptr<CredentialStore> store;
};

TEST_P(CredentialStoreContract, AbsentEmptyAndReplacedValues) {
    EXPECT_EQ(store->load(CredentialItem::accessToken), std::nullopt);
    // Deleting an item that was never saved is not an error, so callers need not check for it
    // first.
    EXPECT_NO_THROW(store->deleteItem(CredentialItem::accessToken));

    // An empty string is a stored value and must read back as one, distinct from an absent item.
    store->save(CredentialItem::accessToken, "");
    EXPECT_EQ(store->load(CredentialItem::accessToken), std::optional<std::string>(""));

    // The second save replaces the first, and the neighbouring refresh token stays absent because
    // each item has its own entry.
    store->save(CredentialItem::accessToken, "first");
    store->save(CredentialItem::accessToken, "second");
    EXPECT_EQ(store->load(CredentialItem::accessToken), std::optional<std::string>("second"));
    EXPECT_EQ(store->load(CredentialItem::refreshToken), std::nullopt);

    store->deleteItem(CredentialItem::accessToken);
    EXPECT_EQ(store->load(CredentialItem::accessToken), std::nullopt);
}

TEST_P(CredentialStoreContract, DeleteAllLeavesNothing) {
    for (CredentialItem item : kAllCredentialItems) {
        // Every item gets a different value, so the loads after the wipe start from a completely
        // filled store.
        store->save(item, "value of " + std::string(rawValue(item)));
    }
    store->deleteAll();
    for (CredentialItem item : kAllCredentialItems) {
        EXPECT_EQ(store->load(item), std::nullopt) << rawValue(item);
    }
}

// Each string becomes GetParam() in SetUp. A name other than "memory" or "caching" would silently
// run against the plain keyring store.
INSTANTIATE_TEST_SUITE_P(Stores, CredentialStoreContract, ::testing::Values("memory", "keyring", "caching"));

class KeychainCredentialStoreTest : public ::testing::Test {
  protected:
    // This must stay declared before the store, because members are initialised in declaration
    // order and the store's initialiser uses it.
    std::shared_ptr<FakeSecretServiceCalls> calls = std::make_shared<FakeSecretServiceCalls>();
    KeychainCredentialStore store{kService, true, calls};
};

TEST_F(KeychainCredentialStoreTest, ItemsAreKeyedByServiceAndAccountName) {
    store.save(CredentialItem::deviceSecret, "s3cret");
    // Looks beneath the store, at the service and account name the value was filed under. The
    // second store shares the same double but uses another service name, so it must not see the
    // value.
    EXPECT_EQ(calls->peek(kService, "device_secret"), std::optional<std::string>("s3cret"));
    KeychainCredentialStore otherService("another.service", true, calls);
    EXPECT_EQ(otherService.load(CredentialItem::deviceSecret), std::nullopt);
}

// A failed store must never lose the value already there: the provider may have spent the old
// refresh token, and a store that deleted first would leave nothing at all.
TEST_F(KeychainCredentialStoreTest, FailedSaveKeepsTheOldValue) {
    store.save(CredentialItem::refreshToken, "old");
    // Only the store call fails. Had save deleted the old entry first, that deletion would have
    // gone through and the load below would find nothing.
    calls->setFailure(FakeSecretServiceCalls::Call::store, CredentialStoreError::unexpectedStatus(5));
    EXPECT_THROW(store.save(CredentialItem::refreshToken, "new"), CredentialStoreError);
    calls->setFailure(FakeSecretServiceCalls::Call::store, std::nullopt);
    EXPECT_EQ(store.load(CredentialItem::refreshToken), std::optional<std::string>("old"));
}

TEST_F(KeychainCredentialStoreTest, LockedItemIsAnErrorNeverAnAbsentItem) {
    store.save(CredentialItem::accessToken, "token");
    // Locks the entry after it has been saved, so the value exists but cannot be read. Reporting
    // it as absent would make a locked keyring look like a signed-out computer.
    calls->setLocked(kService, "access_token", true);
    try {
        store.load(CredentialItem::accessToken);
        FAIL() << "a locked item must not read as a value or as absent";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error, CredentialStoreError::keyringLocked());
    }
}

TEST_F(KeychainCredentialStoreTest, KeyringErrorsPassThroughEveryOperation) {
    const auto unreachable = CredentialStoreError::keyringUnreachable();
    // The same failure is set on all three kinds of call, so each operation below meets it
    // whichever call it makes first.
    calls->setFailure(FakeSecretServiceCalls::Call::search, unreachable);
    calls->setFailure(FakeSecretServiceCalls::Call::clear, unreachable);
    calls->setFailure(FakeSecretServiceCalls::Call::store, unreachable);
    EXPECT_THROW(store.load(CredentialItem::orgId), CredentialStoreError);
    EXPECT_THROW(store.deleteItem(CredentialItem::orgId), CredentialStoreError);
    EXPECT_THROW(store.deleteAll(), CredentialStoreError);
    EXPECT_THROW(store.save(CredentialItem::orgId, "x"), CredentialStoreError);
}

TEST_F(KeychainCredentialStoreTest, BytesThatAreNotUtf8ReadAsAbsent) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The value is put
    // into the double directly because save refuses such text. Reading it gives an absent item,
    // not an error, while the valid two-byte letter in the next value reads back intact.
    calls->put(kService, "org_id", std::string("\xC3\x28", 2));
    EXPECT_EQ(store.load(CredentialItem::orgId), std::nullopt);
    calls->put(kService, "org_id", "Zürich");
    EXPECT_EQ(store.load(CredentialItem::orgId), std::optional<std::string>("Zürich"));
}

TEST_F(KeychainCredentialStoreTest, ValueThatIsNotUtf8IsRefusedAndTouchesNothing) {
    store.save(CredentialItem::orgId, "kept");
    try {
        // The byte 0xFF cannot occur in UTF-8. The refusal has to come before any write, which the
        // surviving "kept" value shows.
        store.save(CredentialItem::orgId, std::string("\xFF", 1));
        FAIL() << "expected encodingFailed";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error, CredentialStoreError::encodingFailed());
    }
    EXPECT_EQ(store.load(CredentialItem::orgId), std::optional<std::string>("kept"));
}

// A store whose delete fails for one item, to see where a full wipe stops.
class FailingDeleteStore final : public CredentialStore {
  public:
    // Fills every item through the inner store, so a later load tells a deleted item from one the
    // wipe never reached.
    explicit FailingDeleteStore(CredentialItem failing) : failing_(failing) {
        for (CredentialItem item : kAllCredentialItems) {
            inner_.save(item, "v");
        }
    }
    void save(CredentialItem item, std::string_view value) override { inner_.save(item, value); }
    std::optional<std::string> load(CredentialItem item) override { return inner_.load(item); }
    // Throws before touching the inner store, so the failing item keeps its value. deleteAll is
    // not overridden here, so the base class version runs and arrives at this method item by item.
    void deleteItem(CredentialItem item) override {
        if (item == failing_) {
            throw CredentialStoreError::unexpectedStatus(99);
        }
        inner_.deleteItem(item);
    }

  private:
    CredentialItem failing_;
    InMemoryCredentialStore inner_;
};

// The wipe follows declaration order: the refresh token and access token go first, then the device
// id throws. The device id and the last item therefore still hold "v", which means a caller cannot
// treat a thrown deleteAll as either a full wipe or no wipe.
TEST(CredentialStoreDeleteAllTest, StopsAtTheFirstFailureLeavingTheLaterItems) {
    FailingDeleteStore store(CredentialItem::deviceId);
    EXPECT_THROW(store.deleteAll(), CredentialStoreError);
    EXPECT_EQ(store.load(CredentialItem::refreshToken), std::nullopt);
    EXPECT_EQ(store.load(CredentialItem::accessToken), std::nullopt);
    EXPECT_EQ(store.load(CredentialItem::deviceId), std::optional<std::string>("v"));
    EXPECT_EQ(store.load(CredentialItem::deviceLastSeenAt), std::optional<std::string>("v"));
}

// Both conditions must hold: the value is exactly "1" and the signature is ad hoc. "01", "true",
// an empty value and an unset one do not count, and an indeterminate signature is treated like an
// identified one.
TEST(DevKeychainFallbackTest, EngagedOnlyForExactlyOneOnAnAdHocBuild) {
    using DevKeychainFallback::BundleSignature;
    struct Case {
        std::optional<std::string> value;
        BundleSignature signature;
        bool engaged;
    };
    const Case cases[] = {
        {"1", BundleSignature::adHoc, true},          {"1", BundleSignature::identified, false},
        {"1", BundleSignature::indeterminate, false}, {std::nullopt, BundleSignature::adHoc, false},
        {"true", BundleSignature::adHoc, false},      {"01", BundleSignature::adHoc, false},
        {"", BundleSignature::adHoc, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevKeychainFallback::isEngaged(c.value, c.signature), c.engaged)
            << c.value.value_or("<unset>") << " " << static_cast<int>(c.signature);
    }
    // The signature of the running test binary depends on how it was built, so the expected result
    // is worked out here instead of being fixed.
    const bool adHoc = DevKeychainFallback::currentBundleSignature() == BundleSignature::adHoc;
    EXPECT_EQ(DevKeychainFallback::isEngagedForRunningProcess({{"ORVIK_DEV_CLASSIC_KEYCHAIN", "1"}}), adHoc);
    EXPECT_FALSE(DevKeychainFallback::isEngagedForRunningProcess({}));
}

}  // namespace
}  // namespace ruzovired
