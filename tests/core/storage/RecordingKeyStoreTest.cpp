/*
 * Checks how recording keys are created, cached, read and deleted, both in the in-memory store and
 * in the keychain store over a fake item. The fixture gives a store three callbacks that all reach
 * one fake item, so a test steers failures through that item and afterwards reads its counters and
 * its secret. Stores from one fixture share a cache unless a test passes another, and they all
 * name the same lock file, which lets a test imitate one process or several. The last test pins
 * the sentence that each kind of error shows to people.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "StoreTestKit.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/RecordingStoreError.h"
#include "storage/doubles/FakeRecordingKeyItem.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

RecordingStoreError keychain(KeychainStatus status) {
    return keychainError(status);
}

using testing::expectStoreError;

// A keychain key store over a fake item, with its own cache and lock file.
struct KeychainFixture {
    // Declared first and so destroyed last. In each test the store is a later local than the
    // fixture, so it is gone before this folder object is.
    testing::TempDir temp;
    std::shared_ptr<FakeRecordingKeyItem> item = std::make_shared<FakeRecordingKeyItem>();
    std::shared_ptr<RecordingKeyCache> cache = std::make_shared<RecordingKeyCache>();

    // Called without an argument it hands out the fixture's own cache, so two such stores share
    // what they have loaded. A fresh cache gives a store that knows nothing yet but still works on
    // the same item and lock path.
    std::unique_ptr<KeychainRecordingKeyStore> makeStore(
        std::shared_ptr<RecordingKeyCache> withCache = nullptr) {
        // The callbacks capture this copy of the pointer by value, not the fixture, so each one
        // keeps the item alive by itself.
        auto shared = item;
        return std::make_unique<KeychainRecordingKeyStore>(
            [shared] { return shared->lookup(); },
            [shared](std::span<const std::uint8_t> bytes) { return shared->store(bytes); },
            [shared] { return shared->remove(); }, withCache ? withCache : cache,
            temp / "state" / "key.lock");
    }
};

TEST(InMemoryRecordingKeyStore, KeepsOneKeyUntilDeleted) {
    InMemoryRecordingKeyStore store;
    EXPECT_FALSE(store.hasKey());
    // Reading must not mint a key: a missing one is reported, and it takes loadOrCreateKey to make
    // one.
    expectStoreError([&] { store.loadKey(); }, RecordingStoreError::keyUnavailable("no key in memory store"));
    const auto created = store.loadOrCreateKey();
    EXPECT_TRUE(store.hasKey());
    EXPECT_EQ(store.loadKey(), created);
    EXPECT_EQ(store.loadOrCreateKey(), created);
    store.deleteKey();
    // Deleting twice in a row checks that an absent key is no error.
    store.deleteKey();
    EXPECT_FALSE(store.hasKey());
    // A deleted key must not come back, so the replacement has to differ from it.
    EXPECT_NE(store.loadOrCreateKey(), created);

    InMemoryRecordingKeyStore seeded(testing::keyOfByte(3));
    EXPECT_EQ(seeded.loadKey(), testing::keyOfByte(3));
}

TEST(KeychainRecordingKeyStore, ReadsWithoutCreatingAndCreatesOnceForWriters) {
    KeychainFixture fixture;
    auto store = fixture.makeStore();
    EXPECT_FALSE(store->hasKey());
    expectStoreError([&] { store->loadKey(); }, RecordingStoreError::keyUnavailable("no key in Keychain"));
    // Zero stores proves that neither hasKey nor loadKey wrote an item on the way.
    EXPECT_EQ(fixture.item->storeCount(), 0);

    const auto created = store->loadOrCreateKey();
    EXPECT_EQ(fixture.item->storeCount(), 1);
    // The item holds the bare key bytes, with no encoding or header around them.
    EXPECT_EQ(fixture.item->secret(),
              std::vector<std::uint8_t>(created.bytes().begin(), created.bytes().end()));
    EXPECT_EQ(store->loadOrCreateKey(), created);
    EXPECT_EQ(store->loadKey(), created);
    EXPECT_EQ(fixture.item->storeCount(), 1);
}

TEST(KeychainRecordingKeyStore, RefusesAnItemOfTheWrongLength) {
    KeychainFixture fixture;
    // Sixteen bytes is half the length that other tests here load successfully.
    fixture.item->put(std::vector<std::uint8_t>(16, 1));
    auto store = fixture.makeStore();
    expectStoreError([&] { store->loadKey(); }, RecordingStoreError::invalidKeyLength(16));
    // Even the creating call must refuse: if it took a malformed item for a missing one, it would
    // overwrite whatever is stored there.
    expectStoreError([&] { store->loadOrCreateKey(); }, RecordingStoreError::invalidKeyLength(16));
    EXPECT_FALSE(store->hasKey());
    EXPECT_EQ(fixture.item->storeCount(), 0);
    EXPECT_EQ(fixture.item->secret()->size(), 16U);
}

TEST(KeychainRecordingKeyStore, NeverTakesAKeyringItCannotReadForAMissingKey) {
    // Each of these statuses means the keyring gave no usable answer, not that there is no key.
    // Creating a key here would replace the existing one, and recordings sealed with that one
    // could no longer be opened.
    for (auto status : {KeychainStatus::collectionLocked, KeychainStatus::serviceUnreachable,
                        KeychainStatus::serviceFailed, KeychainStatus::itemWithoutSecret}) {
        KeychainFixture fixture;
        // The stored secret has a valid length, so the lookup status is the sole cause of the
        // refusals below.
        fixture.item->put(std::vector<std::uint8_t>(32, 9));
        fixture.item->failLookups(status);
        auto store = fixture.makeStore();
        expectStoreError([&] { store->loadOrCreateKey(); }, keychain(status));
        expectStoreError([&] { store->loadKey(); }, keychain(status));
        EXPECT_FALSE(store->hasKey());
        EXPECT_EQ(fixture.item->storeCount(), 0);
        EXPECT_EQ(fixture.item->secret(), std::vector<std::uint8_t>(32, 9));
    }
}

TEST(KeychainRecordingKeyStore, TreatsALookupWithoutTheSecretAsAFailure) {
    KeychainFixture fixture;
    // Built by hand because this lookup has to claim success while carrying no secret at all.
    auto store = std::make_unique<KeychainRecordingKeyStore>(
        [] {
            return KeyringLookup{KeychainStatus::success, std::nullopt};
        },
        [](std::span<const std::uint8_t>) { return KeychainStatus::success; },
        [] { return KeychainStatus::success; }, fixture.cache, fixture.temp / "key.lock");
    // The expected error carries the success status, since that is what the lookup reported. The
    // store must not go on to create a key.
    expectStoreError([&] { store->loadOrCreateKey(); }, keychain(KeychainStatus::success));
}

TEST(KeychainRecordingKeyStore, DropsAKeyItCouldNotStore) {
    KeychainFixture fixture;
    fixture.item->failStores(KeychainStatus::noDefaultCollection);
    auto store = fixture.makeStore();
    expectStoreError([&] { store->loadOrCreateKey(); }, keychain(KeychainStatus::noDefaultCollection));
    // A key that stayed in the cache after a failed store would seal audio that no later process
    // could open.
    EXPECT_FALSE(fixture.cache->get());
    // Setting the success status switches the simulated failure off again.
    fixture.item->failStores(KeychainStatus::success);
    const auto key = store->loadOrCreateKey();
    // The count is 2 because the fake also counts the attempt it refused.
    EXPECT_EQ(fixture.item->storeCount(), 2);
    EXPECT_EQ(store->loadKey(), key);
}

TEST(KeychainRecordingKeyStore, AsksTheKeyringOnceForEveryStoreSharingTheCache) {
    KeychainFixture fixture;
    fixture.item->put(std::vector<std::uint8_t>(32, 4));
    auto first = fixture.makeStore();
    auto second = fixture.makeStore();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(first->loadOrCreateKey(), testing::keyOfByte(4));
        EXPECT_EQ(second->loadKey(), testing::keyOfByte(4));
        EXPECT_TRUE(second->hasKey());
    }
    // The loop makes 150 calls through two stores, and the shared cache answers all but the first.
    EXPECT_EQ(fixture.item->lookupCount(), 1);

    // Another cache means another process: it asks again.
    auto elsewhere = fixture.makeStore(std::make_shared<RecordingKeyCache>());
    EXPECT_EQ(elsewhere->loadKey(), testing::keyOfByte(4));
    EXPECT_EQ(fixture.item->lookupCount(), 2);
}

TEST(KeychainRecordingKeyStore, DeleteForgetsTheCachedKey) {
    KeychainFixture fixture;
    auto store = fixture.makeStore();
    const auto first = store->loadOrCreateKey();
    store->deleteKey();
    store->deleteKey();
    EXPECT_FALSE(fixture.item->secret());
    // The cache has to be cleared along with the item, because a cached key alone is enough to
    // answer hasKey.
    EXPECT_FALSE(store->hasKey());
    expectStoreError([&] { store->loadKey(); }, RecordingStoreError::keyUnavailable("no key in Keychain"));
    EXPECT_NE(store->loadOrCreateKey(), first);
}

TEST(KeychainRecordingKeyStore, KeepsTheCachedKeyWhenTheItemCannotBeRemoved) {
    KeychainFixture fixture;
    auto store = fixture.makeStore();
    const auto key = store->loadOrCreateKey();
    fixture.item->failRemovals(KeychainStatus::collectionLocked);
    expectStoreError([&] { store->deleteKey(); }, keychain(KeychainStatus::collectionLocked));
    // The item still exists after the refused removal, so its key is still the right one and must
    // stay loadable.
    EXPECT_EQ(store->loadKey(), key);
}

TEST(KeychainRecordingKeyStore, CreatesOneKeyWhenManyFindNoneAtOnce) {
    KeychainFixture fixture;
    // Sized before the threads start, so each racer writes its own element and no lock is needed
    // around the vector.
    std::vector<std::string> fingerprints(8);
    {
        // The inner block ends the life of the jthreads, which joins them, so the checks below run
        // after the last racer.
        std::vector<std::jthread> racers;
        for (std::size_t i = 0; i < fingerprints.size(); ++i) {
            // Each racer has its own cache, as separate processes would.
            racers.emplace_back([&, i] {
                // The index is captured by value because the loop moves on while the racer runs.
                fingerprints[i] =
                    fixture.makeStore(std::make_shared<RecordingKeyCache>())->loadOrCreateKey().fingerprint();
            });
        }
    }
    // The racers share only the item and the lock path, so a single store call means the other
    // seven took the winner's key instead of storing their own.
    EXPECT_EQ(fixture.item->storeCount(), 1);
    EXPECT_EQ(std::set<std::string>(fingerprints.begin(), fingerprints.end()).size(), 1U);
}

TEST(KeychainRecordingKeyStore, CannotCreateAKeyWithoutALockFile) {
    auto item = std::make_shared<FakeRecordingKeyItem>();
    KeychainRecordingKeyStore store(
        [item] { return item->lookup(); },
        [item](std::span<const std::uint8_t> bytes) { return item->store(bytes); },
        [item] { return item->remove(); }, std::make_shared<RecordingKeyCache>(), std::nullopt);
    // Without a lock two processes could each create a key, so the store refuses before it touches
    // the item.
    EXPECT_THROW(store.loadOrCreateKey(), FileError);
    EXPECT_EQ(item->storeCount(), 0);
}

TEST(RecordingStoreError, ShowsPeopleOnlyTheSentenceOfEachKind) {
    // The detail given to each error, such as 16 or "x", is not quoted in its sentence, and the
    // first four kinds share one general text.
    const std::pair<RecordingStoreError, const char*> cases[] = {
        {RecordingStoreError::invalidKeyLength(16), "The recording store hit an unexpected error."},
        {RecordingStoreError::keychain(3), "The recording store hit an unexpected error."},
        {RecordingStoreError::crypto("x"), "The recording store hit an unexpected error."},
        {RecordingStoreError::io("x"), "The recording store hit an unexpected error."},
        {RecordingStoreError::notFound("x"), "Recording not found."},
        {RecordingStoreError::keyUnavailable("x"),
         "This recording cannot be opened — the encryption key is missing from the Keychain. The file was "
         "not "
         "deleted."},
        {RecordingStoreError::keyMismatch("x"),
         "This recording was encrypted with a different key than the one in the Keychain (the key was "
         "replaced). "
         "Restoring the original Keychain key is required; re-pairing will not recover older recordings."},
        {RecordingStoreError::corruptItem("x"),
         "This recording’s data is damaged and cannot be decrypted. Re-pairing will not repair damage."},
        {RecordingStoreError::invalidState("x"),
         "That action isn’t available for this recording yet. The recording itself is fine."},
        {RecordingStoreError::alreadyFinalized("x"), "This recording was already finalized."},
        {RecordingStoreError::emptyRecording("x"),
         "Cannot finalize an empty recording — no audio was captured."},
        {RecordingStoreError::transcriptBeforeIngest("x"),
         "Transcript can only be stored after a successful upload to Orvik."},
    };
    for (const auto& [error, sentence] : cases) {
        EXPECT_EQ(error.userFacingMessage(), sentence) << error.what();
    }
    // Equality covers the kind and the detail: a different text or a different kind is enough to
    // make two errors unequal.
    EXPECT_NE(RecordingStoreError::notFound("a"), RecordingStoreError::notFound("b"));
    EXPECT_NE(RecordingStoreError::notFound("a"), RecordingStoreError::corruptItem("a"));
}

}  // namespace
}  // namespace ruzovired
