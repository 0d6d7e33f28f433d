#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "auth/CachingCredentialStore.h"
#include "auth/doubles/CountingCredentialStore.h"

namespace ruzovired {
namespace {

using Operation = CountingCredentialStore::Operation;

class CachingCredentialStoreTest : public ::testing::Test {
  protected:
    std::shared_ptr<CountingCredentialStore> keyring = std::make_shared<CountingCredentialStore>();
    CachingCredentialStore store{keyring};
};

TEST(CachingCredentialStoreConstructionTest, RefusesToWrapNothing) {
    EXPECT_THROW(CachingCredentialStore{nullptr}, std::invalid_argument);
}

// A poll builds several requests, each reading the same items: only the first read may reach the
// keyring, whether it found a value, an empty value or nothing.
TEST_F(CachingCredentialStoreTest, EachItemIsReadFromTheWrappedStoreOnceWhateverItHeld) {
    keyring->save(CredentialItem::accessToken, "token");
    keyring->save(CredentialItem::orgId, "");
    const std::vector<std::pair<CredentialItem, std::optional<std::string>>> cases = {
        {CredentialItem::accessToken, "token"},
        {CredentialItem::orgId, ""},
        {CredentialItem::deviceSecret, std::nullopt},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& [item, expected] : cases) {
            EXPECT_EQ(store.load(item), expected) << rawValue(item) << " in round " << round;
        }
    }
    EXPECT_EQ(keyring->calls(Operation::load), 3);
}

// A keyring locked at launch must be asked again once it may have been unlocked.
TEST_F(CachingCredentialStoreTest, FailedLoadIsAskedAgainNextTime) {
    keyring->save(CredentialItem::refreshToken, "refresh");
    keyring->setFailure(Operation::load, CredentialItem::refreshToken, CredentialStoreError::keyringLocked());
    try {
        store.load(CredentialItem::refreshToken);
        FAIL() << "a locked keyring must not read as a value or as absent";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error, CredentialStoreError::keyringLocked());
    }
    keyring->setFailure(Operation::load, CredentialItem::refreshToken, std::nullopt);
    EXPECT_EQ(store.load(CredentialItem::refreshToken), std::optional<std::string>("refresh"));
    EXPECT_EQ(store.load(CredentialItem::refreshToken), std::optional<std::string>("refresh"));
    EXPECT_EQ(keyring->calls(Operation::load), 2);
}

// A write the keyring accepted but did not keep: the check that it took must see the keyring, not
// the value memory was given, and later reads answer what the check found.
TEST_F(CachingCredentialStoreTest, ReadBackAsksTheWrappedStoreAndLaterReadsAnswerWhatItFound) {
    keyring->save(CredentialItem::accessToken, "old");
    store.save(CredentialItem::accessToken, "new");
    keyring->save(CredentialItem::accessToken, "old");
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(store.readBack(CredentialItem::accessToken), std::optional<std::string>("old"));
        EXPECT_EQ(keyring->calls(Operation::load), round) << "every read-back reaches the keyring";
    }
    EXPECT_EQ(store.load(CredentialItem::accessToken), std::optional<std::string>("old"));
    EXPECT_EQ(keyring->calls(Operation::load), 2) << "an ordinary read is answered from memory";
}

// A keyring that cannot be read checked nothing: memory must not go on answering the unchecked
// value, and the next read asks again.
TEST_F(CachingCredentialStoreTest, ReadBackTheWrappedStoreCannotAnswerLeavesNothingInMemory) {
    store.save(CredentialItem::accessToken, "new");
    keyring->setFailure(Operation::load, CredentialItem::accessToken, CredentialStoreError::keyringLocked());
    EXPECT_THROW(store.readBack(CredentialItem::accessToken), CredentialStoreError);
    EXPECT_THROW(store.load(CredentialItem::accessToken), CredentialStoreError);
    keyring->setFailure(Operation::load, CredentialItem::accessToken, std::nullopt);
    EXPECT_EQ(store.load(CredentialItem::accessToken), std::optional<std::string>("new"));
}

struct WriteCase {
    const char* name;
    std::function<void(CredentialStore&)> write;
    std::optional<std::string> after;  // the item's value once the write succeeded
};

const std::vector<WriteCase>& writeCases() {
    static const std::vector<WriteCase> cases = {
        {"save", [](CredentialStore& store) { store.save(CredentialItem::accessToken, "new"); }, "new"},
        {"delete", [](CredentialStore& store) { store.deleteItem(CredentialItem::accessToken); },
         std::nullopt},
    };
    return cases;
}

// Both before and after the item was first read: a write must never leave a stale answer behind.
TEST_F(CachingCredentialStoreTest, WritesReachTheWrappedStoreAndLaterReadsSeeThem) {
    for (const WriteCase& write : writeCases()) {
        for (bool readFirst : {false, true}) {
            auto wrapped = std::make_shared<CountingCredentialStore>();
            wrapped->save(CredentialItem::accessToken, "old");
            CachingCredentialStore caching(wrapped);
            if (readFirst) {
                ASSERT_EQ(caching.load(CredentialItem::accessToken), std::optional<std::string>("old"));
            }
            write.write(caching);
            const int loadsBefore = wrapped->calls(Operation::load);
            EXPECT_EQ(wrapped->peek(CredentialItem::accessToken), write.after) << write.name;
            EXPECT_EQ(caching.load(CredentialItem::accessToken), write.after) << write.name;
            EXPECT_EQ(wrapped->calls(Operation::load), loadsBefore) << write.name << " read from memory";
        }
    }
}

// The store promises that a failed save keeps the old value; a failed delete removed nothing.
TEST_F(CachingCredentialStoreTest, FailedWriteLeavesTheAnswerAsItWas) {
    const std::vector<std::pair<const char*, Operation>> operations = {{"save", Operation::save},
                                                                       {"delete", Operation::deleteItem}};
    for (std::size_t i = 0; i < writeCases().size(); ++i) {
        auto wrapped = std::make_shared<CountingCredentialStore>();
        wrapped->save(CredentialItem::accessToken, "old");
        CachingCredentialStore caching(wrapped);
        ASSERT_EQ(caching.load(CredentialItem::accessToken), std::optional<std::string>("old"));
        wrapped->setFailure(operations[i].second, CredentialItem::accessToken,
                            CredentialStoreError::unexpectedStatus(5));
        EXPECT_THROW(writeCases()[i].write(caching), CredentialStoreError) << operations[i].first;
        EXPECT_EQ(caching.load(CredentialItem::accessToken), std::optional<std::string>("old"))
            << operations[i].first;
        EXPECT_EQ(wrapped->peek(CredentialItem::accessToken), std::optional<std::string>("old"))
            << operations[i].first;
    }
}

// Signing out wipes in declaration order and stops at the first failure; what was read beforehand
// must agree with what the wipe actually removed.
TEST_F(CachingCredentialStoreTest, DeleteAllStopsAtTheFirstFailureAndReadsAgreeWithTheWrappedStore) {
    for (CredentialItem item : kAllCredentialItems) {
        keyring->save(item, "v");
        ASSERT_EQ(store.load(item), std::optional<std::string>("v"));
    }
    keyring->setFailure(Operation::deleteItem, CredentialItem::deviceId,
                        CredentialStoreError::keyringLocked());
    try {
        store.deleteAll();
        FAIL() << "the failure must end the pass";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error, CredentialStoreError::keyringLocked());
    }
    EXPECT_EQ(keyring->calls(Operation::deleteItem), 3);
    for (CredentialItem item : kAllCredentialItems) {
        const bool deleted = item == CredentialItem::refreshToken || item == CredentialItem::accessToken;
        const auto expected = deleted ? std::nullopt : std::optional<std::string>("v");
        EXPECT_EQ(keyring->peek(item), expected) << rawValue(item);
        EXPECT_EQ(store.load(item), expected) << rawValue(item);
    }
    EXPECT_EQ(keyring->calls(Operation::load), static_cast<int>(kAllCredentialItems.size()));
}

// The API client, the token refresher and the main thread share one store. Each thread rewrites
// its own item while every thread reads all of them; at the end memory and keyring agree.
TEST_F(CachingCredentialStoreTest, ManyThreadsReadAndWriteWithoutLosingAWrite) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const CredentialItem own = kAllCredentialItems[static_cast<std::size_t>(t)];
            for (int round = 0; round < kRounds; ++round) {
                store.save(own, std::to_string(round));
                for (CredentialItem item : kAllCredentialItems) {
                    store.load(item);
                }
                EXPECT_EQ(store.load(own), std::optional<std::string>(std::to_string(round)));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (CredentialItem item : kAllCredentialItems) {
        EXPECT_EQ(store.load(item), keyring->peek(item)) << rawValue(item);
    }
    EXPECT_LE(keyring->calls(Operation::load), static_cast<int>(kAllCredentialItems.size()));
}

}  // namespace
}  // namespace ruzovired
