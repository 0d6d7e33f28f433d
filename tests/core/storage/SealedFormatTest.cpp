/*
 * Checks the sealed storage format at two levels: single AES-256-GCM boxes of nonce, ciphertext
 * and tag, and channel files that string boxes together behind four-byte lengths. The box tests
 * seal and open under one fixed key and recording id, then vary the key, id, role or bytes and
 * expect opening to be refused. The framing tests parse bytes in memory with ChannelFrames and
 * from disk with ChannelFrameReader, which must agree on where whole frames end. A sealedFrame
 * test joins the two levels. The tests share constants and helpers but no mutable state.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "AllocationProbe.h"
#include "StoreTestKit.h"
#include "storage/AesGcmError.h"
#include "storage/ChannelFrameReader.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingBoxOpener.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStoreError.h"
#include "storage/SymmetricKeyData.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::bytesOf;

// The known-answer box below was sealed with this id's uppercase text in its associated data, so
// changing the id or its letter case makes that box unopenable. The parse result is dereferenced
// unchecked, so the literal has to stay a valid UUID.
const Uuid kItem = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // Testing i + 1 rather than i keeps substr on whole pairs: an odd last digit is dropped, and
    // an empty string gives no bytes. A pair that does not start with a hex digit makes stoi
    // throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Gives the 32 bytes 00, 01, up to 1f. Both the known-answer box and the literal fingerprint
// depend on exactly this sequence.
SymmetricKeyData countingKey() {
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return SymmetricKeyData(bytes);
}

TEST(SealedBox, IsAlways28BytesLongerThanWhatItSeals) {
    const auto key = countingKey();
    // The overhead is a 12-byte nonce plus a 16-byte tag, with no padding, so 0 bytes seal to 28
    // and 16384 to 16412.
    for (std::size_t size : {0U, 1U, 1000U, 16384U}) {
        const std::vector<std::uint8_t> plain(size, 0x41);
        EXPECT_EQ(RecordingCrypto::seal(plain, key, kItem, "me").size(), size + 28);
    }
}

TEST(SealedBox, GetsAFreshNonceEveryTime) {
    const auto key = countingKey();
    const auto plain = bytesOf("same words");
    // Key, text, id and role are the same in both calls, so the nonce is what must make the boxes
    // differ. Repeating a nonce under one GCM key would expose relations between plaintexts and
    // let tags be forged.
    EXPECT_NE(RecordingCrypto::seal(plain, key, kItem, "me"), RecordingCrypto::seal(plain, key, kItem, "me"));
}

TEST(SealedBox, OpensAKnownAnswerBuiltFromTheDocumentedLayout) {
    // Key 00..1f, nonce a0..ab, associated data "RUZOVIRED-AE1" + UUID + "|me", AES-256-GCM.
    const auto box =
        fromHex("a0a1a2a3a4a5a6a7a8a9aaaba75c287e65ad70de0f00a7b17e0ea5ad02819fe0fed46d000b364dc10a503fb8");
    EXPECT_EQ(RecordingCrypto::associatedData(kItem, "me"),
              "RUZOVIRED-AE1E621E1F8-C36C-495A-93FC-0C247A3E6E5F|me");
    // 13 bytes of prefix, 36 of UUID text and 3 for "|me" make 52. Changing any of them would
    // leave boxes already on disk unopenable, which a plain seal-then-open test would not notice.
    EXPECT_EQ(RecordingCrypto::associatedData(kItem, "me").size(), 52U);
    EXPECT_EQ(RecordingCrypto::open(box, countingKey(), kItem, "me"), bytesOf("ADTS frame bytes"));
}

TEST(SealedBox, OpensOnlyUnderItsOwnRecordingAndRole) {
    const auto key = countingKey();
    const auto box = RecordingCrypto::seal(bytesOf("chunk"), key, kItem, "me");
    EXPECT_EQ(RecordingCrypto::open(box, key, kItem, "me"), bytesOf("chunk"));
    struct Case {
        Uuid item;
        const char* role;
        SymmetricKeyData key;
    };
    // Each row departs from the sealing call in one respect: the role twice, then the recording,
    // then the key. All must fail as authentication errors, since GCM cannot tell which input was
    // wrong.
    const Case wrong[] = {{kItem, "them", key},
                          {kItem, "me.env", key},
                          {Uuid::random(), "me", key},
                          {kItem, "me", testing::keyOfByte(1)}};
    for (const auto& c : wrong) {
        try {
            RecordingCrypto::open(box, c.key, c.item, c.role);
            ADD_FAILURE() << "opened as " << c.role;
        } catch (const AesGcmError& error) {
            EXPECT_EQ(error.kind(), AesGcmError::Kind::authenticationFailure) << c.role;
        }
    }
    auto flipped = box;
    // Bytes 0 to 11 are the nonce and the five bytes of "chunk" sit at 12 to 16, so this flips one
    // bit inside the ciphertext.
    flipped[14] ^= 1;
    EXPECT_THROW(RecordingCrypto::open(flipped, key, kItem, "me"), AesGcmError);
}

TEST(SealedBox, OpensBoxAfterBoxIntoOneBufferWhateverTheirSizes) {
    const auto key = countingKey();
    std::vector<std::uint8_t> buffer;
    // The sizes go down, reach zero and then exceed the first, so the reused buffer has to shrink
    // as well as grow. Leftover bytes from a longer chunk would show up in the comparison.
    for (const auto* text :
         {"a longer chunk of audio", "short", "", "a chunk longer than every one before"}) {
        const auto box = RecordingCrypto::seal(bytesOf(text), key, kItem, "them");
        RecordingCrypto::openInto(box, key, kItem, "them", buffer);
        EXPECT_EQ(buffer, bytesOf(text)) << text;
    }
    auto flipped = RecordingCrypto::seal(bytesOf("chunk"), key, kItem, "them");
    flipped.back() ^= 0x01;
    EXPECT_THROW(RecordingCrypto::openInto(flipped, key, kItem, "them", buffer), AesGcmError);
    // The buffer still held the previous chunk before this call. After a failed tag check it must
    // hold neither that chunk nor the unauthenticated output, or a caller that catches the error
    // could go on to use it.
    EXPECT_TRUE(buffer.empty());
}

// Runs one RecordingBoxOpener through good and bad boxes in a fixed order. Because the opener
// keeps its key, recording and role between calls, a failure must not leave state behind that
// spoils the next box.
TEST(SealedBox, OneOpenerOpensBoxAfterBoxAndKeepsGoingPastOneThatFails) {
    enum class Expect { opens, notAuthentic, malformed };
    struct OpenerCase {
        const char* name;
        std::vector<std::uint8_t> box;
        Expect expect;
    };
    const auto key = countingKey();
    auto flippedTag = RecordingCrypto::seal(bytesOf("flipped tag"), key, kItem, "me");
    flippedTag.back() ^= 0x01;
    auto flippedNonce = RecordingCrypto::seal(bytesOf("flipped nonce"), key, kItem, "me");
    flippedNonce.front() ^= 0x01;
    // The order matters: good boxes come before and after the failures, and the list ends on a
    // good one, so recovery is tested after both authentication failures and the malformed box.
    // The 27-byte box is one byte short of nonce plus tag.
    const OpenerCase cases[] = {
        {"a first box", RecordingCrypto::seal(bytesOf("first chunk"), key, kItem, "me"), Expect::opens},
        {"an empty box", RecordingCrypto::seal({}, key, kItem, "me"), Expect::opens},
        {"a box with a damaged tag", flippedTag, Expect::notAuthentic},
        {"a box after the damaged one", RecordingCrypto::seal(bytesOf("next"), key, kItem, "me"),
         Expect::opens},
        {"a box for the other channel", RecordingCrypto::seal(bytesOf("them"), key, kItem, "them"),
         Expect::notAuthentic},
        {"a box with a damaged nonce", flippedNonce, Expect::notAuthentic},
        {"a box too short to hold nonce and tag", std::vector<std::uint8_t>(27, 0), Expect::malformed},
        {"a longer box at the end",
         RecordingCrypto::seal(bytesOf("a chunk longer than every one before it"), key, kItem, "me"),
         Expect::opens},
    };
    RecordingBoxOpener opener(key, kItem, "me");
    std::vector<std::uint8_t> buffer;
    for (const auto& c : cases) {
        try {
            opener.openInto(c.box, buffer);
            ASSERT_EQ(c.expect, Expect::opens) << c.name;
            // The one-shot open serves as the reference, so the reusable opener has to give the
            // same plaintext for the same box.
            EXPECT_EQ(buffer, RecordingCrypto::open(c.box, key, kItem, "me")) << c.name;
        } catch (const AesGcmError& error) {
            const auto kind = c.expect == Expect::malformed ? AesGcmError::Kind::malformed
                                                            : AesGcmError::Kind::authenticationFailure;
            EXPECT_NE(c.expect, Expect::opens) << c.name;
            EXPECT_EQ(error.kind(), kind) << c.name;
            // An empty buffer is required just for authentication failures. For a malformed box
            // the test leaves the buffer's contents open, so callers should not rely on them.
            if (kind == AesGcmError::Kind::authenticationFailure) {
                EXPECT_TRUE(buffer.empty()) << c.name;
            }
        }
    }
}

TEST(SealedBox, SealsInPlaceOnlyIntoABoxExactly28BytesLonger) {
    struct InPlaceCase {
        const char* name;
        std::size_t boxSize;
        bool seals;
    };
    // Ten plaintext bytes need a box of 38. A box of 39 is refused like one of 37, since a spare
    // byte would become part of the stored box and break its authentication.
    const InPlaceCase cases[] = {{"exactly 28 longer", 38, true},
                                 {"one short", 37, false},
                                 {"one over", 39, false},
                                 {"empty", 0, false}};
    const auto key = countingKey();
    const auto plain = bytesOf("ten bytes!");
    for (const auto& c : cases) {
        std::vector<std::uint8_t> box(c.boxSize);
        if (!c.seals) {
            EXPECT_THROW(RecordingCrypto::sealInto(plain, key, kItem, "me", box), std::invalid_argument)
                << c.name;
            continue;
        }
        RecordingCrypto::sealInto(plain, key, kItem, "me", box);
        EXPECT_EQ(RecordingCrypto::open(box, key, kItem, "me"), plain) << c.name;
    }
}

TEST(SealedBox, RefusesMoreThanTheCipherTakesAtOnce) {
    // The limit applies to the finished box, not to the plaintext: INT_MAX - 28 bytes seal to
    // exactly INT_MAX, and one more is refused. Asking sealedSize alone tests this without
    // allocating two gigabytes.
    const auto largest = static_cast<std::size_t>(INT_MAX) - 28;
    EXPECT_EQ(RecordingCrypto::sealedSize(0), 28U);
    EXPECT_EQ(RecordingCrypto::sealedSize(largest), static_cast<std::size_t>(INT_MAX));
    try {
        RecordingCrypto::sealedSize(largest + 1);
        ADD_FAILURE() << "sized a box the cipher cannot seal";
    } catch (const RecordingStoreError& error) {
        EXPECT_EQ(error.kind(), RecordingStoreError::Kind::crypto);
    }
}

TEST(SealedBox, CallsAnythingShorterThanNonceAndTagMalformed) {
    // 27 is the last length that cannot hold a 12-byte nonce and a 16-byte tag. Such input is
    // reported as malformed, apart from an authentication failure, because there is no complete
    // tag to check.
    for (std::size_t size : {0U, 20U, 27U}) {
        const std::vector<std::uint8_t> box(size, 0);
        try {
            RecordingCrypto::open(box, countingKey(), kItem, "me");
            ADD_FAILURE() << size;
        } catch (const AesGcmError& error) {
            EXPECT_EQ(error.kind(), AesGcmError::Kind::malformed) << size;
        }
    }
}

TEST(SealedBox, AnIndependentReaderOpensWhatWeSeal) {
    const auto key = countingKey();
    const auto box = RecordingCrypto::seal(bytesOf("independent"), key, kItem, "them.env");
    // The associated data is spelled out by hand instead of taken from associatedData. A mistake
    // shared by seal and open would cancel out in a round trip, but not here.
    const std::string aad = "RUZOVIRED-AE1" + kItem.string() + "|them.env";
    EXPECT_EQ(testing::openWithRawEvp(box, key.bytes(), aad), bytesOf("independent"));
}

TEST(StoreKey, AcceptsExactly32Bytes) {
    // 16 bytes would be a valid AES-128 key, yet it is refused too, because the store works with
    // 256-bit keys. The error must also carry the length that was given.
    for (std::size_t size : {0U, 16U, 31U, 33U}) {
        const std::vector<std::uint8_t> bytes(size, 7);
        try {
            SymmetricKeyData key(bytes);
            ADD_FAILURE() << size;
        } catch (const RecordingStoreError& error) {
            EXPECT_EQ(error, RecordingStoreError::invalidKeyLength(static_cast<std::int64_t>(size)));
        }
    }
}

TEST(StoreKey, FingerprintIsTheStartOfTheSha256OfTheKey) {
    const auto key = countingKey();
    // The literal pins the fingerprint across builds, while the loop below recomputes it for
    // random keys: the first 8 digest bytes, as 16 lowercase hex digits.
    EXPECT_EQ(key.fingerprint(), "630dcd2966c43366");
    for (int i = 0; i < 20; ++i) {
        const auto random = SymmetricKeyData::random();
        std::uint8_t digest[SHA256_DIGEST_LENGTH];
        SHA256(random.bytes().data(), random.bytes().size(), digest);
        std::string expected;
        for (int b = 0; b < 8; ++b) {
            // Two hex digits and the terminating null.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", digest[b]);
            expected += hex;
        }
        EXPECT_EQ(random.fingerprint(), expected);
        EXPECT_NE(random, key);
    }
    EXPECT_EQ(SymmetricKeyData(countingKey()), key);
}

// A channel file described as its frames' box sizes, then trailing raw bytes.
struct FrameCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Sizes of the boxes a reader must return before it stops, without the four length bytes in
    // front of each.
    std::vector<std::size_t> expectedBoxSizes;
};

// The fill byte differs between neighbouring frames, so returning the wrong box of a similar size
// is noticed by the content comparisons.
void appendFrame(std::vector<std::uint8_t>& file, std::size_t boxSize, std::uint8_t fill) {
    const auto framed = ChannelFrames::frame(std::vector<std::uint8_t>(boxSize, fill));
    file.insert(file.end(), framed.begin(), framed.end());
}

std::vector<FrameCase> frameCases() {
    std::vector<FrameCase> cases;
    // Zero to three bytes cannot hold even a length, so they count as a file without frames and
    // not as an error.
    for (std::size_t size = 0; size <= 3; ++size) {
        cases.push_back({"short", std::vector<std::uint8_t>(size, 0x01), {}});
    }
    FrameCase torn{"three then torn", {}, {30, 31, 32}};
    appendFrame(torn.bytes, 30, 1);
    appendFrame(torn.bytes, 31, 2);
    appendFrame(torn.bytes, 32, 3);
    // This length promises 100 bytes but 40 follow, as after a write that was cut off. The three
    // whole frames before it must still be returned.
    torn.bytes.insert(torn.bytes.end(), {0, 0, 0, 100});
    torn.bytes.insert(torn.bytes.end(), 40, 0xEE);
    cases.push_back(torn);
    FrameCase zero{"zero length after two", {}, {28, 29}};
    appendFrame(zero.bytes, 28, 1);
    appendFrame(zero.bytes, 29, 2);
    // A zero length ends the reading for good: the whole 30-byte frame appended after it must not
    // be returned.
    zero.bytes.insert(zero.bytes.end(), {0, 0, 0, 0});
    appendFrame(zero.bytes, 30, 3);
    cases.push_back(zero);
    FrameCase huge{"length 0xFFFFFFFF in a short file", {}, {40}};
    appendFrame(huge.bytes, 40, 1);
    // The length claims about 4 GiB with three bytes left. Adding it to an offset in 32 bits would
    // wrap around and could make the frame seem to fit.
    huge.bytes.insert(huge.bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    cases.push_back(huge);
    FrameCase stray{"whole frames then stray bytes", {}, {28}};
    appendFrame(stray.bytes, 28, 1);
    stray.bytes.insert(stray.bytes.end(), {9, 9});
    cases.push_back(stray);
    return cases;
}

TEST(ChannelFrames, BothReadersFollowTheSameRules) {
    testing::TempDir temp;
    for (const auto& c : frameCases()) {
        // The boxes are views into c.bytes, which is why their offsets can be found by subtracting
        // pointers and why the bytes must outlive them.
        const auto boxes = ChannelFrames::frames(c.bytes);
        std::vector<std::size_t> sizes;
        // The first box starts after its four-byte length. In the torn case the boxes of 30, 31
        // and 32 bytes therefore start at 4, 38 and 73.
        std::size_t expectedPosition = 4;
        for (const auto& box : boxes) {
            sizes.push_back(box.size());
            EXPECT_EQ(static_cast<std::size_t>(box.data() - c.bytes.data()), expectedPosition) << c.name;
            expectedPosition += box.size() + 4;
        }
        EXPECT_EQ(sizes, c.expectedBoxSizes) << c.name;

        const auto path = temp / "channel.aenc";
        testing::writeText(path, std::string(c.bytes.begin(), c.bytes.end()));
        ChannelFrameReader reader(path);
        std::vector<std::size_t> streamed;
        std::size_t index = 0;
        while (auto frame = reader.next()) {
            // at() throws if the file reader yields more frames than the in-memory parser found,
            // so the loop cannot run past the end of boxes.
            EXPECT_EQ(frame->boxOffset, static_cast<std::uint64_t>(boxes.at(index).data() - c.bytes.data()))
                << c.name;
            EXPECT_TRUE(std::equal(frame->box.begin(), frame->box.end(), boxes.at(index).begin())) << c.name;
            streamed.push_back(frame->box.size());
            ++index;
        }
        EXPECT_EQ(streamed, c.expectedBoxSizes) << c.name;
        // Once the reader has stopped, asking again must still give nothing, even where bytes
        // remain after the stopping point.
        EXPECT_FALSE(reader.next()) << c.name;
    }
}

TEST(ChannelFrames, FramesAcrossTheReadAheadComeOutWholeCopiedOrInPlace) {
    testing::TempDir temp;
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> sizes;
    // Frames of about 16 KiB, as the store writes them, over several read-aheads' worth of file.
    for (std::size_t k = 0; bytes.size() < 3 * ChannelFrameReader::readAheadBytes; ++k) {
        // Sizes run 16412, 16449, 16486, 16433 and so on, so the frames do not line up with the
        // read-ahead and its edges fall at varying places within them.
        sizes.push_back(16384 + 28 + (k * 37) % 90);
        appendFrame(bytes, sizes.back(), static_cast<std::uint8_t>(k));
    }
    const auto path = temp / "long.aenc";
    testing::writeText(path, std::string(bytes.begin(), bytes.end()));
    const auto boxes = ChannelFrames::frames(bytes);
    ASSERT_EQ(boxes.size(), sizes.size());

    ChannelFrameReader copying(path);
    ChannelFrameReader viewing(path);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const auto copied = copying.next();
        // Each view is compared before nextView is called again, so the test does not depend on a
        // view outliving the next read. The two readers keep separate positions in the same file.
        const auto viewed = viewing.nextView();
        ASSERT_TRUE(copied && viewed) << k;
        const auto offset = static_cast<std::uint64_t>(boxes[k].data() - bytes.data());
        EXPECT_EQ(copied->boxOffset, offset) << k;
        EXPECT_EQ(viewed->boxOffset, offset) << k;
        EXPECT_TRUE(std::equal(copied->box.begin(), copied->box.end(), boxes[k].begin(), boxes[k].end()))
            << k;
        EXPECT_TRUE(std::equal(viewed->box.begin(), viewed->box.end(), boxes[k].begin(), boxes[k].end()))
            << k;
    }
    EXPECT_FALSE(copying.next());
    EXPECT_FALSE(viewing.nextView());
}

TEST(ChannelFrames, AFileCutShortAfterOpeningStillGivesTheFramesItHolds) {
    testing::TempDir temp;
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t k = 0; k < 4; ++k) {
        appendFrame(bytes, 1000, k);
    }
    const auto path = temp / "cut.aenc";
    testing::writeText(path, std::string(bytes.begin(), bytes.end()));
    ChannelFrameReader reader(path);
    ASSERT_TRUE(reader.next());
    // Two whole frames and a few bytes of the third stay; the size seen at opening was larger.
    std::filesystem::resize_file(path, 2 * 1004 + 10);
    const auto second = reader.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->box, std::vector<std::uint8_t>(1000, 1));
    EXPECT_FALSE(reader.next());
}

TEST(ChannelFrames, AHugeLengthInAShortFileAllocatesNothingLarge) {
    if (!testing::AllocationProbe::available()) {
        GTEST_SKIP() << "this build's runtime owns operator new";
    }
    testing::TempDir temp;
    std::vector<std::uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), 1000, 0);
    testing::writeText(temp / "huge.aenc", std::string(bytes.begin(), bytes.end()));
    ChannelFrameReader reader(temp / "huge.aenc");
    // The probe starts after the reader is built, so next() is the one reader call between it and
    // the check. A reader that reserved the claimed length before comparing it with the file would
    // ask for about 4 GiB.
    testing::AllocationProbe probe;
    EXPECT_FALSE(reader.next());
    EXPECT_LT(probe.largestRequest(), 4096U);
}

TEST(ChannelFrames, FrameIsTheBigEndianLengthThenTheBox) {
    // The mask leaves 0x304, which is 3 * 256 + 4. Its two low bytes differ, so a little-endian
    // length would fail the checks below.
    const std::vector<std::uint8_t> box(0x01020304 & 0x3FF, 0xAB);  // 772 bytes
    const auto framed = ChannelFrames::frame(box);
    ASSERT_EQ(framed.size(), box.size() + 4);
    EXPECT_EQ(framed[0], 0);
    EXPECT_EQ(framed[1], 0);
    EXPECT_EQ(framed[2], 0x03);
    EXPECT_EQ(framed[3], 0x04);
    EXPECT_TRUE(std::equal(box.begin(), box.end(), framed.begin() + 4));
}

TEST(ChannelFrames, ASealedFrameIsTheFrameOfABoxThatOpensOnlyAsItsOwnChannel) {
    struct SealedFrameCase {
        const char* name;
        std::size_t plainSize;
        const char* role;
        const char* otherRole;
    };
    const SealedFrameCase cases[] = {{"nothing", 0, "me", "them"},
                                     {"one byte", 1, "them", "me"},
                                     {"a capture chunk", 16384, "me", "them"},
                                     {"several chunks at once", 70001, "them", "me"}};
    const auto key = countingKey();
    for (const auto& c : cases) {
        std::vector<std::uint8_t> plain(c.plainSize);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            plain[i] = static_cast<std::uint8_t>(i * 7);
        }
        const auto framed = ChannelFrames::sealedFrame(plain, key, kItem, c.role);
        // 32 is the 4-byte length plus the 28 bytes of nonce and tag. Even 70001 bytes go into a
        // single frame, of 70033 bytes.
        ASSERT_EQ(framed.size(), c.plainSize + 32) << c.name;
        const auto boxes = ChannelFrames::frames(framed);
        ASSERT_EQ(boxes.size(), 1U) << c.name;
        // Framing the extracted box again must give back the same bytes, which shows that
        // sealedFrame adds nothing beyond what frame does.
        EXPECT_EQ(ChannelFrames::frame(boxes[0]), framed) << c.name;
        EXPECT_EQ(RecordingCrypto::open(boxes[0], key, kItem, c.role), plain) << c.name;
        EXPECT_THROW(RecordingCrypto::open(boxes[0], key, kItem, c.otherRole), AesGcmError) << c.name;
        EXPECT_NE(ChannelFrames::sealedFrame(plain, key, kItem, c.role), framed)
            << c.name << ": nonce reused";
    }
}

TEST(ChannelFrames, AMissingFileCannotBeRead) {
    testing::TempDir temp;
    // The error comes from the constructor, so a missing channel cannot be mistaken for an empty
    // one, whose next() simply gives nothing.
    EXPECT_THROW(ChannelFrameReader(temp / "nothing.aenc"), FileError);
}

}  // namespace
}  // namespace ruzovired
