#include "updates/UpdatePublicKey.h"

#include <gtest/gtest.h>

#include <string>

#include "UpdateTestKey.h"
#include "support/ByteViews.h"
#include "updates/UpdatePublicKeyError.h"

namespace ruzovired {
namespace {

using testing::UpdateTestKey;
using Subject = UpdateVerificationError::Subject;

constexpr const char* kNotAnUpdateKey =
    "Info.plist key ORVIKUpdateFeedPublicKey is not an Ed25519 public key";

struct RejectedKeyCase {
    std::string name;
    std::string text;
};

TEST(UpdatePublicKeyTest, KeyEntriesThatAreNot32BytesOfBase64AreRefusedWithTheStartFailureText) {
    const std::vector<RejectedKeyCase> rejectedKeys = {
        {"empty", ""},
        {"31 bytes", std::string(40, 'A') + "AA=="},
        {"33 bytes", std::string(44, 'A')},
        {"not base64", "not a key at all, just words!!!!!!!!!!!!!!="},
        {"URL-safe alphabet", "LticYGn3fhrA65UjlLM4Kp39r-clBj3GVMfMGCvzyAA="},
    };
    for (const auto& rejected : rejectedKeys) {
        SCOPED_TRACE(rejected.name);
        try {
            UpdatePublicKey::fromBase64(rejected.text);
            ADD_FAILURE() << "accepted";
        } catch (const UpdatePublicKeyError& error) {
            EXPECT_STREQ(error.what(), kNotAnUpdateKey);
        }
    }
}

TEST(UpdatePublicKeyTest, TheInfoPlistEntryIsReadWithBlanksAroundItAndIsRequired) {
    const UpdateTestKey key;
    const PlistDictionary withKey{{"ORVIKUpdateFeedPublicKey", " " + key.publicKeyBase64() + "\n"}};
    EXPECT_EQ(UpdatePublicKey::fromInfoPlist(withKey), key.publicKey());
    EXPECT_THROW(UpdatePublicKey::fromInfoPlist(PlistDictionary{}), UpdatePublicKeyError);
    const PlistDictionary notText{{"ORVIKUpdateFeedPublicKey", 32}};
    EXPECT_THROW(UpdatePublicKey::fromInfoPlist(notText), UpdatePublicKeyError);
}

TEST(UpdatePublicKeyTest, OnlyTheKeysOwnSignatureOverTheExactBytesVerifies) {
    const UpdateTestKey key;
    const UpdateTestKey otherKey;
    const std::string message = "<updates/>";
    const auto signature = UpdatePublicKey::decodeSignature(key.signBase64(message));
    ASSERT_TRUE(signature);
    EXPECT_NO_THROW(key.publicKey().verify(asBytes(message), *signature, Subject::feed));

    const auto othersSignature = UpdatePublicKey::decodeSignature(otherKey.signBase64(message));
    const std::string changed = "<updates/ ";
    struct Mismatch {
        std::string name;
        std::string message;
        UpdatePublicKey::Signature signature;
    };
    for (const auto& mismatch : std::vector<Mismatch>{{"another key's signature", message, *othersSignature},
                                                      {"one changed byte", changed, *signature}}) {
        SCOPED_TRACE(mismatch.name);
        try {
            key.publicKey().verify(asBytes(mismatch.message), mismatch.signature, Subject::archive);
            ADD_FAILURE() << "verified";
        } catch (const UpdateVerificationError& error) {
            EXPECT_EQ(error.which(),
                      UpdateVerificationError::Case(UpdateVerificationError::BadSignature{Subject::archive}));
            EXPECT_STREQ(error.what(), "The signature of the update archive does not match the update key");
        }
    }
}

TEST(UpdatePublicKeyTest, ASignatureMustBe64BytesOfStandardBase64WithBlanksAllowedAround) {
    const UpdateTestKey key;
    const std::string good = key.signBase64("x");
    EXPECT_TRUE(UpdatePublicKey::decodeSignature(good + "\n"));
    EXPECT_TRUE(UpdatePublicKey::decodeSignature("  " + good));
    EXPECT_FALSE(UpdatePublicKey::decodeSignature(good.substr(4)));
    EXPECT_FALSE(UpdatePublicKey::decodeSignature(good + "AAAA"));
    EXPECT_FALSE(UpdatePublicKey::decodeSignature("not base64"));
    EXPECT_FALSE(UpdatePublicKey::decodeSignature(""));
}

}  // namespace
}  // namespace ruzovired
