// The recording key in a real Secret Service (gnome-keyring started by scripts/test). Every test
// uses an account of its own, so they run side by side; the skip message says what is missing when
// no Secret Service answers. Some steps run in fresh processes of this program, since what they
// check (the key cache, the session bus, a lock shared between processes) lives per process.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../StoreTestKit.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/LibsecretRecordingKeyItem.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"

extern char** environ;

namespace ruzovired {
namespace {

constexpr const char* kKeyringChildVariable = "ORVIK_KEYRING_CHILD";
const std::string kKeyringService(KeychainRecordingKeyStore::service);

// Outside the session scripts/test starts the tests are skipped, unless the run demands the keyring.
bool keyringRequired() {
    // Only the presence of the variable counts; an empty value also turns the skips into failures.
    return std::getenv("ORVIK_REQUIRE_KEYRING") != nullptr;
}

constexpr const char* kKeyringMissing =
    "no Secret Service on the session bus; scripts/test starts gnome-keyring for these tests";

// The random part keeps tests running at the same time, and items left by a killed run, out of
// each other's counts.
std::string uniqueAccount() {
    return "recording-aes-256-test-" + Uuid::random().string();
}

// Each call builds a new RecordingKeyCache, so a second store for the same account starts without
// a key in memory and has to ask the keyring, as a store in another process would. The callbacks
// share ownership of the item, which therefore lives as long as the store. When lookups is given,
// it counts how often the store asks the keyring.
std::shared_ptr<KeychainRecordingKeyStore> keyStoreFor(const std::string& account,
                                                       const std::filesystem::path& lockFile,
                                                       std::shared_ptr<int> lookups = nullptr) {
    auto item = std::make_shared<LibsecretRecordingKeyItem>(kKeyringService, account);
    return std::make_shared<KeychainRecordingKeyStore>(
        [item, lookups] {
            if (lookups) {
                ++*lookups;
            }
            return item->lookup();
        },
        [item](std::span<const std::uint8_t> bytes) { return item->store(bytes); },
        [item] { return item->remove(); }, std::make_shared<RecordingKeyCache>(), lockFile);
}

// What `secret-tool search` shows for an account: how many items, and their schema attributes.
struct SearchResult {
    int items = 0;
    // Being a set, this holds one entry however many items share a schema; duplicates show in
    // items.
    std::set<std::string> schemas;
};

// Asks a separate program instead of the code under test, so a mistake made alike by store and
// lookup cannot hide itself. --all is needed to see duplicates, and 2>&1 lets the loop below read
// lines from either output stream.
SearchResult searchWithSecretTool(const std::string& service, const std::string& account) {
    const std::string command =
        "secret-tool search --all service '" + service + "' account '" + account + "' 2>&1";
    // unique_ptr does not call its deleter on null, so pclose runs only for a pipe that opened.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    SearchResult result;
    std::array<char, 4096> line{};
    while (pipe && std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        const std::string text(line.data());
        // fgets keeps the line break, so this compares the whole line, and a longer account that
        // merely starts with this one is not counted.
        if (text == "attribute.account = " + account + "\n") {
            ++result.items;
        }
        if (text.rfind("schema = ", 0) == 0) {
            // The prefix has 9 characters and the line break is one more: "schema = abc\n" is 13
            // long, so substr(9, 3) yields "abc".
            result.schemas.insert(text.substr(9, text.size() - 10));
        }
    }
    return result;
}

// Runs one step of this file in a fresh process of this program and returns what it wrote.
std::string runChild(const std::map<std::string, std::string>& variables) {
    // The answer travels through a file in this folder because the child's standard output carries
    // the gtest report and goes to /dev/null. The folder has to outlive the read at the end.
    testing::TempDir scratch;
    const auto out = scratch / "out";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Inherited entries that the caller overrides are dropped. With the same name twice in the
        // list, getenv in the child could return the inherited value, such as the real bus
        // address.
        if (!variables.contains(text.substr(0, text.find('=')))) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : variables) {
        environment.push_back(name + "=" + value);
    }
    environment.push_back("ORVIK_KEYRING_OUT=" + out.string());
    // These pointers lead into the strings of environment, so they are taken only after its last
    // push_back; growing the vector later could leave them dangling.
    std::vector<char*> envp;
    for (auto& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    // The link is resolved in the spawned process while that still runs this program, so it leads
    // back to the same binary. The filter then limits the child to the one test that runs a step.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=KeyringChild.Run";
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. The text is neither "ok" nor
    // 16 characters long, so it cannot pass for a child's success.
    if (spawned != 0) {
        return "spawn failed";
    }
    // Waiting for the child to end makes sure its answer is completely written before it is read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return testing::readText(out);
}

// The steps the children run, chosen by ORVIK_KEYRING_CHILD.
std::string childStep(const std::string& step) {
    // Both variables must be set, as childVariables does, because a string cannot be built from a
    // null pointer.
    const std::string account = std::getenv("ORVIK_KEYRING_ACCOUNT");
    const std::filesystem::path lock = std::getenv("ORVIK_KEYRING_LOCK");
    auto keys = keyStoreFor(account, lock);
    try {
        if (step == "create") {
            // The fingerprint lets the parent compare keys without the key itself leaving the
            // child.
            return keys->loadOrCreateKey().fingerprint();
        }
        if (step == "replace") {
            // The delete has to come first, since loadOrCreateKey returns an existing key
            // unchanged.
            keys->deleteKey();
            return keys->loadOrCreateKey().fingerprint();
        }
        // Only the steps that write to an item get this far, so only they need ORVIK_KEYRING_ITEM.
        RecordingStore store(std::getenv("ORVIK_KEYRING_ROOT"), keys);
        const auto id = *Uuid::parse(std::getenv("ORVIK_KEYRING_ITEM"));
        if (step == "append") {
            store.appendChannel(RecordingChannel::me, id, testing::bytesOf("late audio"));
        } else if (step == "envelope") {
            store.writeEnvelope({0.05, {0.5F}}, RecordingChannel::them, id);
        }
        return "ok";
    } catch (const RecordingStoreError& error) {
        // An exception cannot cross to the parent, so its text does, and the parent compares it
        // with what() of the error it expects.
        return std::string(error.what());
    } catch (const std::exception& error) {
        // The prefix keeps the text of a different exception type from matching an expected store
        // error.
        return "other: " + std::string(error.what());
    }
}

TEST(KeyringChild, Run) {
    const char* step = std::getenv(kKeyringChildVariable);
    if (step == nullptr) {
        GTEST_SKIP() << "runs only as a child process of the keyring tests";
    }
    testing::writeText(std::getenv("ORVIK_KEYRING_OUT"), childStep(step));
}

// gtest builds a new fixture object for each test, which gives each one its own account, temporary
// folder and lock file. Children work on the same three through childVariables.
class KeyringRecordingKey : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only an unreachable service stops the test here; an empty keyring is the normal start
        // and answers with another status. A failure or skip in SetUp keeps gtest from running the
        // test body.
        if (LibsecretRecordingKeyItem(kKeyringService, account).lookup().status ==
            KeychainStatus::serviceUnreachable) {
            if (keyringRequired()) {
                FAIL() << kKeyringMissing;
            }
            GTEST_SKIP() << kKeyringMissing;
        }
    }
    // Runs after a failed test too, so its item does not stay in the keyring. The result is
    // dropped because the test may have removed the item already or never made one.
    void TearDown() override { (void)LibsecretRecordingKeyItem(kKeyringService, account).remove(); }

    int itemCount() const { return searchWithSecretTool(kKeyringService, account).items; }
    // ORVIK_KEYRING_ITEM is left out, so a test whose step writes to an item adds it.
    std::map<std::string, std::string> childVariables(const std::string& step) const {
        return {{kKeyringChildVariable, step},
                {"ORVIK_KEYRING_ACCOUNT", account},
                {"ORVIK_KEYRING_LOCK", lock.string()},
                {"ORVIK_KEYRING_ROOT", root.string()}};
    }

    std::string account = uniqueAccount();
    // Members are initialised in the order they are declared, so temp must stay above lock and
    // root, which are built from it.
    testing::TempDir temp;
    std::filesystem::path lock = temp / "state" / "recording-key.lock";
    std::filesystem::path root = temp / "recordings";
};

TEST_F(KeyringRecordingKey, AFreshKeyringHasNoKeyUntilAWriterCreatesExactlyOne) {
    auto keys = keyStoreFor(account, lock);
    EXPECT_FALSE(keys->hasKey());
    try {
        keys->loadKey();
        ADD_FAILURE() << "a key was read from a fresh keyring";
    } catch (const RecordingStoreError& error) {
        EXPECT_EQ(error, RecordingStoreError::keyUnavailable("no key in Keychain"));
    }
    // The failed read and hasKey must not have created an item on the way.
    EXPECT_EQ(itemCount(), 0);

    const auto created = keys->loadOrCreateKey();
    const auto search = searchWithSecretTool(kKeyringService, account);
    EXPECT_EQ(search.items, 1);
    EXPECT_EQ(search.schemas, std::set<std::string>{"ai.brenvale.ruzovired"});

    // This store has an empty cache, so a key equal to created can only have come from the
    // keyring.
    auto elsewhere = keyStoreFor(account, lock);
    EXPECT_EQ(elsewhere->loadOrCreateKey(), created);
    EXPECT_EQ(elsewhere->loadKey(), created);
    EXPECT_TRUE(elsewhere->hasKey());
    EXPECT_EQ(itemCount(), 1);

    elsewhere->deleteKey();
    // The second delete finds nothing and must still not throw.
    elsewhere->deleteKey();
    EXPECT_EQ(itemCount(), 0);
    EXPECT_FALSE(keyStoreFor(account, lock)->hasKey());
}

TEST_F(KeyringRecordingKey, EightRacingProcessesEndWithOneItemAndOneKey) {
    std::vector<std::thread> racers;
    std::vector<std::string> fingerprints(8);
    for (std::size_t i = 0; i < fingerprints.size(); ++i) {
        // Each thread just waits for one child; the race is between the processes. The vector has
        // its full size beforehand and each thread writes only its own element, so no lock is
        // needed. i is captured by value because the loop goes on changing it.
        racers.emplace_back([&, i] { fingerprints[i] = runChild(childVariables("create")); });
    }
    for (auto& racer : racers) {
        racer.join();
    }
    const std::set<std::string> distinct(fingerprints.begin(), fingerprints.end());
    // A child that failed returns an error text, which shows up as a second value here or, if all
    // eight failed alike, by its length on the next line.
    ASSERT_EQ(distinct.size(), 1U) << *distinct.begin();
    EXPECT_EQ(distinct.begin()->size(), 16U) << *distinct.begin();
    EXPECT_EQ(itemCount(), 1);
    EXPECT_EQ(keyStoreFor(account, lock)->loadKey().fingerprint(), *distinct.begin());
}

TEST_F(KeyringRecordingKey, AnItemOfTheWrongLengthIsNeverTakenOrReplaced) {
    // Stored through the item directly, so the 16 bytes reach the keyring without passing through
    // the key store.
    ASSERT_EQ(LibsecretRecordingKeyItem(kKeyringService, account).store(std::vector<std::uint8_t>(16, 7)),
              KeychainStatus::success);
    auto keys = keyStoreFor(account, lock);
    // Both ways of reading must throw. If loadOrCreateKey took the unusable item for a missing
    // one, it would write a new key over it.
    for (auto read : {&RecordingKeyStore::loadKey, &RecordingKeyStore::loadOrCreateKey}) {
        try {
            (keys.get()->*read)();
            ADD_FAILURE() << "a 16-byte key was taken";
        } catch (const RecordingStoreError& error) {
            EXPECT_EQ(error, RecordingStoreError::invalidKeyLength(16));
        }
    }
    EXPECT_FALSE(keys->hasKey());
    const auto found = LibsecretRecordingKeyItem(kKeyringService, account).lookup();
    // The old bytes are still there, so nothing was written over them.
    EXPECT_EQ(found.secret, std::vector<std::uint8_t>(16, 7));
}

TEST_F(KeyringRecordingKey, AKeyringThatCannotBeReadChangesNothing) {
    RecordingStore store(root, keyStoreFor(account, lock));
    // This happens before any key exists, and the item count of 0 at the end shows that begin did
    // not create one.
    const auto id = store.begin("evt", std::nullopt).id;
    const auto metaBefore = testing::readText(root / id.string() / "meta.json");

    // No Secret Service on the bus at all.
    auto variables = childVariables("append");
    variables["ORVIK_KEYRING_ITEM"] = id.string();
    // Nothing listens at this path, so the child finds no bus. The parent keeps its own connection
    // and can still inspect the keyring afterwards.
    variables["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (temp / "no-bus").string();
    EXPECT_EQ(runChild(variables), RecordingStoreError::keychain(2).what());
    // Creating must fail in the same way: an unreachable service does not mean that the key is
    // missing.
    variables[kKeyringChildVariable] = "create";
    EXPECT_EQ(runChild(variables), RecordingStoreError::keychain(2).what());

    // A keyring that answers "locked" (a real one gets there only when the user locks it).
    int stores = 0;
    auto item = std::make_shared<LibsecretRecordingKeyItem>(kKeyringService, account);
    // Only the lookup is faked. Store and remove reach the real keyring, so a wrongly attempted
    // write would show both in stores and in itemCount.
    auto locked = std::make_shared<KeychainRecordingKeyStore>(
        [] {
            return KeyringLookup{KeychainStatus::collectionLocked, std::nullopt};
        },
        [item, &stores](std::span<const std::uint8_t> bytes) {
            ++stores;
            return item->store(bytes);
        },
        [item] { return item->remove(); }, std::make_shared<RecordingKeyCache>(), lock);
    RecordingStore lockedStore(root, locked);
    try {
        lockedStore.appendChannel(RecordingChannel::me, id, testing::bytesOf("audio"));
        ADD_FAILURE() << "appended without a key";
    } catch (const RecordingStoreError& error) {
        EXPECT_EQ(error, keychainError(KeychainStatus::collectionLocked));
    }
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(itemCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / id.string() / "me.aenc"));
    EXPECT_FALSE(std::filesystem::exists(root / id.string() / "them.env.aenc"));
    EXPECT_EQ(testing::readText(root / id.string() / "meta.json"), metaBefore);
}

TEST_F(KeyringRecordingKey, ManyAppendsAskTheKeyringOnce) {
    // The key is made by another store with another cache, so the counting store below starts cold
    // and needs its one lookup.
    keyStoreFor(account, lock)->loadOrCreateKey();
    auto lookups = std::make_shared<int>(0);
    RecordingStore store(root, keyStoreFor(account, lock, lookups));
    const auto id = store.begin("evt", std::nullopt).id;
    for (int i = 0; i < 100; ++i) {
        // Even rounds go to one channel and odd rounds to the other, 50 each, so the single lookup
        // has to serve both.
        store.appendChannel(i % 2 == 0 ? RecordingChannel::me : RecordingChannel::them, id,
                            std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(*lookups, 1);
}

TEST_F(KeyringRecordingKey, AStoreInANewProcessRefusesToSealUnderAReplacedKey) {
    RecordingStore store(root, keyStoreFor(account, lock));
    const auto id = store.begin("evt", std::nullopt).id;
    store.appendChannel(RecordingChannel::me, id, testing::bytesOf("first"));
    store.appendChannel(RecordingChannel::them, id, testing::bytesOf("second"));
    const auto folder = root / id.string();
    const auto before =
        std::vector{testing::readText(folder / "me.aenc"), testing::readText(folder / "them.aenc"),
                    testing::readText(folder / "meta.json")};
    const auto oldPrint = *store.item(id).keyFingerprint;

    // Another process swaps the key, so the item on disk still carries the old fingerprint while
    // the keyring holds a new key.
    const auto newPrint = runChild(childVariables("replace"));
    // The length tells a fingerprint from an error text, and the next check makes sure the key
    // really changed.
    ASSERT_EQ(newPrint.size(), 16U) << newPrint;
    ASSERT_NE(newPrint, oldPrint);
    const auto expected = RecordingStoreError::keyMismatch("item " + id.string() + " sealed with " +
                                                           oldPrint + "; Keychain has " + newPrint);
    auto variables = childVariables("append");
    variables["ORVIK_KEYRING_ITEM"] = id.string();
    EXPECT_EQ(runChild(variables), expected.what());
    // No envelope exists yet for this item, so nothing on disk stands in the way of sealing one
    // under the new key; the refusal must come from the item's fingerprint.
    variables[kKeyringChildVariable] = "envelope";
    EXPECT_EQ(runChild(variables), expected.what());
    EXPECT_EQ(before,
              (std::vector{testing::readText(folder / "me.aenc"), testing::readText(folder / "them.aenc"),
                           testing::readText(folder / "meta.json")}));
    EXPECT_FALSE(std::filesystem::exists(folder / "them.env.aenc"));
}

// The application's own item: its names, the credential store's schema and the lock file in the
// state folder. Never run against a keyring that already holds a real recording key.
TEST(KeyringRecordingKeyOfTheApplication, UsesTheApplicationsItemAndLeavesARealKeyAlone) {
    const std::string realAccount(KeychainRecordingKeyStore::account);
    const LibsecretRecordingKeyItem real(kKeyringService, realAccount);
    const auto existing = real.lookup();
    if (existing.status == KeychainStatus::serviceUnreachable) {
        if (keyringRequired()) {
            FAIL() << kKeyringMissing;
        }
        GTEST_SKIP() << kKeyringMissing;
    }
    // Every status except itemNotFound ends the test, a locked keyring included, because the steps
    // below create and finally delete the item under the application's own name.
    if (existing.status != KeychainStatus::itemNotFound) {
        GTEST_SKIP() << "this keyring already holds a recording key; it is not the test keyring";
    }
    auto keys = KeychainRecordingKeyStore::system();
    const auto key = keys->loadOrCreateKey();
    const auto search = searchWithSecretTool(kKeyringService, realAccount);
    EXPECT_EQ(search.items, 1);
    EXPECT_EQ(search.schemas, std::set<std::string>{"ai.brenvale.ruzovired"});
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(KeychainRecordingKeyStore::defaultCreationLock());
    EXPECT_TRUE(std::filesystem::exists(*KeychainRecordingKeyStore::defaultCreationLock()));
    // Returns the keyring to the state the test found, without a recording key.
    keys->deleteKey();
    EXPECT_EQ(searchWithSecretTool(kKeyringService, realAccount).items, 0);
}

}  // namespace
}  // namespace ruzovired
