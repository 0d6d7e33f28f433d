/*
 * Checks three parts of pairing: the table of legal state moves, the reading of user and expiry
 * from an access token, and the comparison of two identities. The state machine tests run each
 * pair of states through both the static check and a live machine, so the two cannot drift apart.
 * The token tests build three-piece tokens around a JSON payload and expect an absent value, not
 * an exception, for malformed input. The identity tests then combine a stored token with a stored
 * organisation id, first from an in-memory store and then from one whose search fails.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "auth/KeychainCredentialStore.h"
#include "auth/PairingIdentity.h"
#include "auth/PairingStateMachine.h"
#include "auth/PairingTransitionError.h"
#include "auth/doubles/FakeSecretServiceCalls.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "support/Base64.h"

namespace ruzovired {
namespace {

using State = PairingState;

// Three moves are illegal: unpaired to refreshing, unpaired to repairRequired, and repairRequired
// to refreshing. Staying in the same state is legal in all four rows. A new state needs a row, a
// column and larger loop bounds here.
TEST(PairingStateMachineTest, LegalMovesFollowTheTable) {
    const State all[] = {State::unpaired, State::paired, State::refreshing, State::repairRequired};
    // Rows: from; columns: to, in the order of `all`.
    const bool legal[4][4] = {
        {true, true, false, false},
        {true, true, true, true},
        {true, true, true, true},
        {true, true, false, true},
    };
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            EXPECT_EQ(PairingStateMachine::isLegal(all[from], all[to]), legal[from][to])
                << caseName(all[from]) << " -> " << caseName(all[to]);
            // A fresh machine for each pair keeps an earlier move from changing the starting
            // state.
            PairingStateMachine machine(all[from]);
            if (legal[from][to]) {
                EXPECT_NO_THROW(machine.transition(all[to]));
                EXPECT_EQ(machine.state, all[to]);
            } else {
                // Caught by hand instead of with EXPECT_THROW because the error's from and to
                // states are compared as well as its type.
                try {
                    machine.transition(all[to]);
                    ADD_FAILURE() << "moved " << caseName(all[from]) << " -> " << caseName(all[to]);
                } catch (const PairingTransitionError& error) {
                    EXPECT_EQ(error, PairingTransitionError::illegal(all[from], all[to]));
                }
                // A refused move must leave the state as it was, so a caller can catch the error
                // and carry on with the same machine.
                EXPECT_EQ(machine.state, all[from]);
            }
        }
    }
}

TEST(PairingStateMachineTest, UserActionIsNeededOnlyWhileRepairIsRequired) {
    PairingStateMachine machine(State::repairRequired);
    EXPECT_TRUE(machine.needsUserAction());
    machine.transition(State::paired);
    EXPECT_FALSE(machine.needsUserAction());
    // Pins the exact message text, including the order of the two states, so rewording it breaks
    // this test.
    EXPECT_STREQ(PairingTransitionError::illegal(State::repairRequired, State::refreshing).what(),
                 "illegal(from: repairRequired, to: refreshing)");
}

// A token whose payload piece is the base64url text of the given JSON.
std::string tokenWith(const std::string& payloadJson, const std::string& signature = "sig") {
    // Only the payload matters to these tests. The default signature is plain text, so the claims
    // must be readable without the signature being verified.
    return "eyJhbGciOiJIUzI1NiJ9." + base64UrlEncode(payloadJson) + "." + signature;
}

TEST(PairingIdentityTest, ReadsTheSubjectOnlyFromWellFormedTokens) {
    struct Case {
        std::string name;
        std::string token;
        std::optional<std::string> userId;
    };
    const std::string payload = base64UrlEncode(std::string(R"({"sub":"user-1"})"));
    // Pieces are counted by dots, so an empty third piece still makes three while a missing one
    // makes two. A payload of 4n+1 characters, such as the five in "eyJzd", cannot be base64: the
    // leftover character carries 6 bits, less than one byte. The subject must also be a non-empty
    // JSON string inside an object, which rules out 42, "" and an array.
    const Case cases[] = {
        {"three pieces", tokenWith(R"({"sub":"user-1"})"), "user-1"},
        {"empty third piece", "h." + payload + ".", "user-1"},
        {"two pieces", "h." + payload, std::nullopt},
        {"four pieces", "h." + payload + ".s.x", std::nullopt},
        {"empty subject", tokenWith(R"({"sub":""})"), std::nullopt},
        {"numeric subject", tokenWith(R"({"sub":42})"), std::nullopt},
        {"array payload", tokenWith("[1]"), std::nullopt},
        {"not base64", "h.@@@@.s", std::nullopt},
        {"length 4n+1", "h.eyJzd.s", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairingIdentity::userIdFromAccessToken(c.token), c.userId) << c.name;
    }
}

TEST(PairingIdentityTest, PadsPayloadsOfLength4nPlus2) {
    // {"sub":"ab"} is 12 bytes: 16 base64 characters, no padding; {"sub":"abc"} is 13: 18 + "==".
    const std::string payload = base64UrlEncode(std::string(R"({"sub":"abc"})"));
    // Guards the test's own premise. If the encoder kept its "==", the length would be 20, a
    // multiple of 4, and the reader's handling of missing padding would go untested.
    ASSERT_EQ(payload.size() % 4, 2u);
    EXPECT_EQ(PairingIdentity::userIdFromAccessToken("h." + payload + ".s"),
              std::optional<std::string>("abc"));
}

TEST(PairingIdentityTest, ExpiryIsANumericClaimWithItsFraction) {
    using namespace std::chrono;
    auto expiry = PairingIdentity::expiryFromAccessToken(tokenWith(R"({"exp":1700000000.5})"));
    ASSERT_TRUE(expiry.has_value());
    // Half a second must survive the conversion: 1700000000.5 s is 1700000000500 ms. Rounding to
    // whole seconds would give 1700000000000.
    EXPECT_EQ(duration_cast<milliseconds>(expiry->time_since_epoch()).count(), 1700000000500);
    // Digits inside a JSON string do not count as a number, so a quoted expiry is treated like a
    // missing one.
    EXPECT_EQ(PairingIdentity::expiryFromAccessToken(tokenWith(R"({"exp":"1700000000"})")), std::nullopt);
    EXPECT_EQ(PairingIdentity::expiryFromAccessToken(tokenWith(R"({"sub":"x"})")), std::nullopt);
    // 1e300 is a valid JSON number but far too large for a clock's time point, so it has to yield
    // no expiry instead of an overflowing conversion.
    EXPECT_EQ(PairingIdentity::expiryFromAccessToken(tokenWith(R"({"exp":1e300})")), std::nullopt);
}

TEST(PairingIdentityTest, CurrentIdentityReadsTheStoreAndToleratesFaults) {
    InMemoryCredentialStore store;
    EXPECT_EQ(PairingIdentity::current(store), PairingIdentity::unknown());
    store.save(CredentialItem::accessToken, tokenWith(R"({"sub":"user-1"})"));
    store.save(CredentialItem::orgId, "");
    // The organisation id saved as "" reads back as missing, not as an empty id. The extra
    // parentheses keep the preprocessor from splitting the braced value at its comma.
    EXPECT_EQ(PairingIdentity::current(store), (PairingIdentity{"user-1", std::nullopt}));
    store.save(CredentialItem::orgId, "org-1");
    EXPECT_EQ(PairingIdentity::current(store), (PairingIdentity{"user-1", "org-1"}));

    auto calls = std::make_shared<FakeSecretServiceCalls>();
    // Makes the keyring search fail, so the store cannot deliver any item. The identity must then
    // come back as unknown, with no exception reaching the caller.
    calls->setFailure(FakeSecretServiceCalls::Call::search, CredentialStoreError::keyringUnreachable());
    KeychainCredentialStore unreachable("svc", true, calls);
    EXPECT_EQ(PairingIdentity::current(unreachable), PairingIdentity::unknown());
}

TEST(PairingIdentityTest, OwnerMatchLetsADifferenceWinOverAMissingField) {
    using Match = PairingIdentity::OwnerMatch;
    struct Case {
        PairingIdentity current;
        PairingIdentity owner;
        Match expected;
    };
    // A field counts as different only when both sides have it. In the last row the user is
    // missing on one side, but "o" against "p" already proves another owner, so the result is
    // other, not unknown. With equal users and one organisation missing, nothing differs but
    // nothing is proved either, hence unknown.
    const Case cases[] = {
        {{"a", "o"}, {"a", "o"}, Match::same},
        {{"a", "o"}, {"b", "o"}, Match::other},
        {{"a", "o"}, {"a", "p"}, Match::other},
        {{"b", std::nullopt}, {"a", std::nullopt}, Match::other},
        {{"a", "o"}, {"a", std::nullopt}, Match::unknown},
        {PairingIdentity::unknown(), {"a", "o"}, Match::unknown},
        {{"a", "o"}, PairingIdentity::unknown(), Match::unknown},
        {{std::nullopt, "o"}, {"a", "p"}, Match::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.current.match(c.owner), c.expected)
            << c.current.userId.value_or("-") << "/" << c.current.orgId.value_or("-") << " vs "
            << c.owner.userId.value_or("-") << "/" << c.owner.orgId.value_or("-");
    }
}

}  // namespace
}  // namespace ruzovired
