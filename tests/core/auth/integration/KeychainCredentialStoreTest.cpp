/*
 * Runs the credential store, and the sign-out and API client built on it, against the desktop's
 * Secret Service. KeychainIntegrationTest gives each test a random service name and empties it
 * afterwards; its tests go through the store and, where needed, look past it with raw calls, a
 * command line tool or a count of bus messages. UnreachableKeyringTest covers the opposite case:
 * each check runs in a child process whose bus address leads nowhere and reports its verdict
 * through the exit code. The child must change the address before anything in it touches the bus.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "auth/APIError.h"
#include "auth/DeviceSignOut.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/LibsecretCalls.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RequestThrottle.h"
#include "auth/SignOutError.h"
#include "auth/TokenRefresher.h"
#include "auth/doubles/StubTransport.h"
#include "support/Uuid.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

// These tests talk to a real Secret Service (gnome-keyring in a private session bus, started by
// scripts/test). Outside such a session they are skipped, unless the run demands the keyring.
bool keyringSessionAvailable() {
    // Only the presence of the variable counts; whether a Secret Service answers on that bus is
    // not tested here.
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}
bool keyringRequired() {
    return std::getenv("ORVIK_REQUIRE_KEYRING") != nullptr;
}

// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is not passed on, and a pipe that cannot be opened gives an empty string.
std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 256> buffer{};
    // fgets hands over at most 255 characters at a time, so longer lines arrive in pieces and are
    // joined here.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    return output;
}

class KeychainIntegrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!keyringSessionAvailable()) {
            // Where the keyring is required, a missing session has to be a failure, or the run
            // would look successful with these tests skipped.
            if (keyringRequired()) {
                FAIL() << "no session bus: the keyring tests need the session scripts/test starts";
            }
            GTEST_SKIP() << "no session bus with a Secret Service";
        }
    }
    void TearDown() override {
        if (store) {
            // TearDown also runs after a skip, when there may be no keyring to talk to, so an
            // error during the clean-up is swallowed and does not turn the skip into a failure.
            try {
                store->deleteAll();
            } catch (const std::exception&) {
            }
        }
    }

    // A service of its own, so tests running at the same time never see each other's items.
    std::string service = "ai.brenvale.ruzovired.test-" + Uuid::random().string();
    // Shared with the store so that a test can search or write raw items under the same service.
    std::shared_ptr<LibsecretCalls> calls = std::make_shared<LibsecretCalls>();
    // Must stay below service and calls: members are initialised in order of declaration, and this
    // one uses both.
    std::shared_ptr<KeychainCredentialStore> store =
        std::make_shared<KeychainCredentialStore>(service, true, calls);
};

// Counts the method calls this process sends on the shared session bus connection, the one libsecret
// uses, the bus daemon's own included, while it lives.
class SessionBusCalls {
  public:
    // g_bus_get_sync returns the process-wide connection with a reference that the destructor
    // gives back, or null when there is no bus. In that case no filter is installed and the count
    // stays at 0, so a test must check connected() before it believes a low count.
    SessionBusCalls() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (bus_ != nullptr) {
            filter_ = g_dbus_connection_add_filter(bus_, &SessionBusCalls::seen, &count_, nullptr);
        }
    }
    ~SessionBusCalls() {
        if (bus_ != nullptr) {
            // The filter holds a pointer to count_, so it has to go before this object does.
            g_dbus_connection_remove_filter(bus_, filter_);
            g_object_unref(bus_);
        }
    }
    // A copy would release the reference and remove the filter a second time, while the filter
    // kept pointing at the first object's counter.
    SessionBusCalls(const SessionBusCalls&) = delete;
    SessionBusCalls& operator=(const SessionBusCalls&) = delete;

    bool connected() const { return bus_ != nullptr; }
    int count() const { return count_.load(); }

  private:
    // Called on GDBus's worker thread, which is why the counter is atomic. Replies, signals and
    // incoming messages are left out. The message must be returned, because returning null would
    // drop it.
    static GDBusMessage* seen(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer count) {
        if (incoming == FALSE &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            ++*static_cast<std::atomic<int>*>(count);
        }
        return message;
    }

    GDBusConnection* bus_;
    guint filter_ = 0;
    std::atomic<int> count_{0};
};

// Every request to the server reads its token, and each call wakes the bus's thread and the caller.
TEST_F(KeychainIntegrationTest, ReadingAStoredItemAsksTheKeyringNoMoreThanThreeTimes) {
    store->save(CredentialItem::accessToken, "token");
    // The first read opens the session with the keyring, which later reads share.
    ASSERT_EQ(store->load(CredentialItem::accessToken), "token");
    // Counting starts here, after the save and the first read, so the cost of opening the session
    // is left out. The name hides the fixture's calls member in this test.
    SessionBusCalls calls;
    ASSERT_TRUE(calls.connected());
    EXPECT_EQ(store->load(CredentialItem::accessToken), "token");
    EXPECT_LE(calls.count(), 3);
}

TEST_F(KeychainIntegrationTest, SavingTwiceLeavesOneItemWithTheSecondValue) {
    store->save(CredentialItem::refreshToken, "first");
    store->save(CredentialItem::refreshToken, "second");
    EXPECT_EQ(store->load(CredentialItem::refreshToken), "second");
    // Searches the keyring itself, since load would look the same if the first item were still
    // lying beside the second.
    EXPECT_EQ(calls->search(service, "refresh_token").size(), 1u);
}

TEST_F(KeychainIntegrationTest, EmptyAndAbsentAreDifferent) {
    EXPECT_EQ(store->load(CredentialItem::orgId), std::nullopt);
    // Deleting an item that is not there counts as success.
    EXPECT_NO_THROW(store->deleteItem(CredentialItem::orgId));
    store->save(CredentialItem::orgId, "");
    EXPECT_EQ(store->load(CredentialItem::orgId), std::optional<std::string>(""));
    store->deleteItem(CredentialItem::orgId);
    EXPECT_EQ(store->load(CredentialItem::orgId), std::nullopt);
}

TEST_F(KeychainIntegrationTest, BytesLeftByAnotherProgramThatAreNotUtf8ReadAsAbsent) {
    // Written past the store. The byte C3 announces a two-byte character, but 28 is a plain
    // parenthesis and not a continuation byte, so the text is not valid UTF-8.
    calls->store(service, "org_id", "left by another program", std::string("\xC3\x28", 2));
    EXPECT_EQ(store->load(CredentialItem::orgId), std::nullopt);
}

TEST_F(KeychainIntegrationTest, ItemsAreVisibleToTheDesktopsOwnTools) {
    // Uses the fixed service name the tool is asked for and not the fixture's random one. TearDown
    // does not clean up under this name, so the test deletes its item itself.
    KeychainCredentialStore application("ai.brenvale.ruzovired", true);
    // Random, so a value left by an earlier run cannot pass for this one.
    const std::string token = "token-" + Uuid::random().string();
    application.save(CredentialItem::accessToken, token);
    EXPECT_EQ(commandOutput("secret-tool lookup service ai.brenvale.ruzovired account access_token"), token);
    application.deleteItem(CredentialItem::accessToken);
    EXPECT_EQ(commandOutput("secret-tool lookup service ai.brenvale.ruzovired account access_token"), "");
}

TEST_F(KeychainIntegrationTest, SignOutVerifiesTheWipe) {
    for (CredentialItem item : kAllCredentialItems) {
        store->save(item, "value");
    }
    bool stopped = false;
    // The callback only records that it was called, which shows that sign-out also stops the
    // running work it was given.
    auto outcome = DeviceSignOut(store, [&] { stopped = true; }).perform();
    EXPECT_TRUE(stopped);
    // The names come back in alphabetical order. A new entry in kAllCredentialItems has to be
    // added to this list as well.
    EXPECT_EQ(outcome.cleared, (std::vector<std::string>{"access_token", "device_id", "device_last_seen_at",
                                                         "device_registered_at", "device_secret",
                                                         "identity_avatar_url", "identity_display_name",
                                                         "identity_email", "org_id", "refresh_token"}));
}

// Deletes everything but the device secret, as a keyring that ignored one deletion would.
class OneSurvivorStore final : public CredentialStore {
  public:
    explicit OneSurvivorStore(std::shared_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}
    void save(CredentialItem item, std::string_view value) override { inner_->save(item, value); }
    std::optional<std::string> load(CredentialItem item) override { return inner_->load(item); }
    // Returns normally for the device secret too, so the caller can discover the survivor only by
    // reading the item back.
    void deleteItem(CredentialItem item) override {
        if (item != CredentialItem::deviceSecret) {
            inner_->deleteItem(item);
        }
    }

  private:
    std::shared_ptr<CredentialStore> inner_;
};

TEST_F(KeychainIntegrationTest, SurvivingItemIsReportedByName) {
    store->save(CredentialItem::deviceSecret, "secret");
    store->save(CredentialItem::orgId, "org");
    try {
        // The wrapper keeps the secret only from this sign-out; TearDown deletes through the real
        // store and removes it.
        DeviceSignOut(std::make_shared<OneSurvivorStore>(store), [] {}).perform();
        FAIL() << "a surviving secret must not pass as signed out";
    } catch (const SignOutError& error) {
        EXPECT_EQ(
            error.userMessage(),
            "Sign-out did not finish — this computer still holds device_secret. Try again, and remove the "
            "device in your workspace if it keeps failing.");
    }
    // One item that stays behind must not keep the others from being deleted.
    EXPECT_EQ(store->load(CredentialItem::orgId), std::nullopt);
}

// With no bus at all. GLib keeps the session connection for the life of the process, so each check
// runs in a fresh child process that never saw the real bus.
class UnreachableKeyringTest : public ::testing::Test {
  protected:
    // The threadsafe style starts the test binary again for each child, where the fast style would
    // merely fork and inherit a bus connection that is already open.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Overwrites the address for this process, so it may be called only in the child and must come
    // before the first keyring access.
    static void withoutBus() {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvik-test-bus", 1);
    }
    // Ends the child with 0 for a pass and 1 for a failure; the detail goes to stderr, where
    // GoogleTest picks it up for its report.
    [[noreturn]] static void finish(bool passed, const std::string& detail) {
        if (!passed) {
            std::fprintf(stderr, "%s\n", detail.c_str());
        }
        std::fflush(stderr);
        // Leaves without running destructors or exit handlers, so none of them can change the exit
        // code. That is also why stderr is flushed first.
        std::_Exit(passed ? 0 : 1);
    }
};

TEST_F(UnreachableKeyringTest, LoadFailsAsUnreachable) {
    auto check = [] {
        withoutBus();
        try {
            KeychainCredentialStore("ai.brenvale.ruzovired.unreachable", true)
                .load(CredentialItem::accessToken);
            finish(false, "load returned");
        } catch (const CredentialStoreError& error) {
            finish(error == CredentialStoreError::keyringUnreachable(), error.what());
        }
    };
    // The empty pattern matches whatever the child prints, so the exit code alone decides.
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

TEST_F(UnreachableKeyringTest, SendFailsUnavailableWithoutRequiringRepair) {
    auto check = [] {
        withoutBus();
        auto store = std::make_shared<KeychainCredentialStore>("ai.brenvale.ruzovired.unreachable", true);
        auto clock = std::make_shared<FakeMonotonicClock>(0);
        auto sleeper = std::make_shared<ManualSleeper>();
        auto transport = std::make_shared<StubTransport>();
        // The refresher gets neither an event log nor an exchange function: the send is expected
        // to fail when the access token is read, before a refresh or a request.
        OrvikAPIClient client(*Url::parse("https://api.example"), store, transport,
                              TokenRefresher::create(store, clock, nullptr, nullptr),
                              std::make_shared<RequestThrottle>(5, clock, sleeper), clock,
                              PairingState::paired, 5);
        try {
            client.send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus));
            finish(false, "send returned");
        } catch (const APIError& error) {
            // An unreadable keyring says nothing about whether the device is still paired, so the
            // state must stay paired, and no request may go out without a token.
            finish(error.kind() == APIError::Kind::unavailable &&
                       client.pairingState() == PairingState::paired && transport->requestCount() == 0,
                   error.what());
        }
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

TEST_F(UnreachableKeyringTest, SignOutSaysItDidNotComplete) {
    auto check = [] {
        withoutBus();
        auto store = std::make_shared<KeychainCredentialStore>("ai.brenvale.ruzovired.unreachable", true);
        try {
            DeviceSignOut(store, [] {}).perform();
            finish(false, "sign-out returned");
        } catch (const SignOutError& error) {
            // Here the wipe could not be checked at all, so the message names the keyring error,
            // where the earlier test names the item that survived.
            finish(error.userMessage() == "Sign-out did not complete: keyringUnreachable",
                   error.userMessage());
        }
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ruzovired
