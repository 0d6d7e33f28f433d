/*
 * Tests sign-out, which stops capture, deletes all credentials and then reads every item back to
 * see whether the deletion really took effect. A scripted store makes chosen items survive
 * deletion or refuse to be read, and counts the reads. The result is either the list of cleared
 * names or one of three errors: the deletion itself failed, something survived, or the wipe could
 * not be confirmed. The remaining tests pin the warning about recordings not yet uploaded and the
 * address of the device list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "auth/DeviceSignOut.h"
#include "auth/SignOutCopy.h"
#include "auth/SignOutError.h"
#include "auth/doubles/InMemoryCredentialStore.h"

namespace ruzovired {
namespace {

// An in-memory store whose deletions and reads can be made to misbehave item by item.
class ScriptedStore final : public CredentialStore {
  public:
    // Deleting one of these items does nothing and reports no error, which only a read-back can
    // reveal.
    std::set<CredentialItem> survivesDelete;
    std::set<CredentialItem> unreadable;
    bool deleteAllFails = false;
    int reads = 0;

    void save(CredentialItem item, std::string_view value) override { inner.save(item, value); }
    std::optional<std::string> load(CredentialItem item) override {
        // Counted before the possible throw, so refused reads are included in the total.
        ++reads;
        if (unreadable.contains(item)) {
            throw CredentialStoreError::keyringLocked();
        }
        return inner.load(item);
    }
    void deleteItem(CredentialItem item) override {
        if (!survivesDelete.contains(item)) {
            inner.deleteItem(item);
        }
    }
    // Fails before anything is deleted, or else runs the base class wipe. That wipe goes through
    // the deleteItem override above, which is how the survivors survive a full wipe.
    void deleteAll() override {
        if (deleteAllFails) {
            throw CredentialStoreError::keyringUnreachable();
        }
        CredentialStore::deleteAll();
    }
    InMemoryCredentialStore inner;
};

class DeviceSignOutTest : public ::testing::Test {
  protected:
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    int stops = 0;
    // The callback changes the counter through the fixture, and the store must already exist here,
    // so both members have to stay declared above this one.
    DeviceSignOut signOut{store, [this] { ++stops; }};

    void SetUp() override {
        for (CredentialItem item : kAllCredentialItems) {
            store->save(item, "value");
        }
    }

    // Returns the error that perform throws. FAIL cannot be used in a function that returns a
    // value, so a missing error is recorded with ADD_FAILURE and a placeholder error is returned.
    SignOutError failure() {
        try {
            signOut.perform();
        } catch (const SignOutError& error) {
            return error;
        }
        ADD_FAILURE() << "sign-out reported success";
        return SignOutError::storeFailure("");
    }
};

TEST_F(DeviceSignOutTest, VerifiedWipeListsTheTenNamesAscending) {
    // The email entry survives deletion but holds an empty string. An empty survivor counts as
    // cleared, so sign-out succeeds and still lists the name.
    store->survivesDelete = {CredentialItem::identityEmail};
    store->inner.save(CredentialItem::identityEmail, "");
    auto outcome = signOut.perform();
    EXPECT_EQ(outcome.cleared, (std::vector<std::string>{"access_token", "device_id", "device_last_seen_at",
                                                         "device_registered_at", "device_secret",
                                                         "identity_avatar_url", "identity_display_name",
                                                         "identity_email", "org_id", "refresh_token"}));
    EXPECT_EQ(stops, 1);
}

TEST_F(DeviceSignOutTest, SurvivorsWinOverUnreadableItems) {
    store->survivesDelete = {CredentialItem::refreshToken, CredentialItem::deviceSecret};
    store->unreadable = {CredentialItem::orgId};
    auto error = failure();
    // One item cannot be read and two are still there. Only the survivors are reported, in order
    // of name and not of declaration.
    EXPECT_EQ(error, SignOutError::credentialsSurvived({"device_secret", "refresh_token"}));
    EXPECT_EQ(
        error.userMessage(),
        "Sign-out did not finish — this computer still holds device_secret, refresh_token. Try again, and "
        "remove the device in your workspace if it keeps failing.");
    // An unreadable item or a survivor found early does not end the read-back, so the message can
    // name every survivor.
    EXPECT_EQ(store->reads, 10) << "every item is read back";
}

TEST_F(DeviceSignOutTest, UnreadableItemsLeaveTheWipeUnverified) {
    store->unreadable = {CredentialItem::orgId, CredentialItem::accessToken};
    auto error = failure();
    // Nothing is known to have survived, so the error names just the items that could not be read,
    // again sorted by name.
    EXPECT_EQ(error, SignOutError::wipeUnverified({"access_token", "org_id"}));
    EXPECT_EQ(
        error.userMessage(),
        "Sign-out cleared this computer's credentials but could not confirm it: the keyring would not answer "
        "for access_token, org_id. Remove the device in your workspace to be certain.");
}

TEST_F(DeviceSignOutTest, FailingDeletionIsReportedWithoutReadingBack) {
    store->deleteAllFails = true;
    auto error = failure();
    EXPECT_EQ(error, SignOutError::storeFailure("keyringUnreachable"));
    EXPECT_EQ(error.userMessage(), "Sign-out did not complete: keyringUnreachable");
    // Once the deletion has thrown, reading back is skipped and the store's own error text becomes
    // the reason.
    EXPECT_EQ(store->reads, 0);
    EXPECT_EQ(stops, 1) << "capture stops before anything is deleted";
}

TEST(SignOutCopyTest, StrandWarningAgreesWithTheCount) {
    EXPECT_EQ(
        SignOutCopy::strandWarning(1),
        "1 recording hasn't reached Orvik yet. Signing out abandons it permanently: the audio stays on this "
        "computer, but re-pairing creates a new device identity that can never upload it.");
    // Zero takes the plural form just as two does; only a count of one is singular.
    for (int count : {0, 2}) {
        EXPECT_EQ(
            SignOutCopy::strandWarning(count),
            std::to_string(count) +
                " recordings haven't reached Orvik yet. Signing out abandons them permanently: the audio "
                "stays "
                "on this computer, but re-pairing creates a new device identity that can never upload them.");
    }
}

TEST(SignOutCopyTest, RegistryURLKeepsOnlyTheBasesOrigin) {
    for (const char* base :
         {"https://app.example", "https://app.example/", "https://app.example/workspace/x?q=1"}) {
        EXPECT_EQ(SignOutCopy::registryURL(*Url::parse(base)).string(),
                  "https://app.example/settings/devices")
            << base;
    }
    // The origin includes the scheme and the port: http and 8080 are kept, while the path /a is
    // replaced.
    EXPECT_EQ(SignOutCopy::registryURL(*Url::parse("http://127.0.0.1:8080/a")).string(),
              "http://127.0.0.1:8080/settings/devices");
}

}  // namespace
}  // namespace ruzovired
