// Launch recovery over sealed channel files built by the store itself, with the key in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "StoreTestKit.h"
#include "capture/encoding/AACEncoder.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::readText;
using testing::writeText;
using Report = RecordingStore::StrandedRecoveryReport;

constexpr double kRate = 8000;  // 1,024 samples = 0.128 s a frame

// `count` ADTS frames at the rate, each with a payload of 20 bytes.
std::vector<std::uint8_t> adts(int count, double rate = kRate) {
    // The payload byte is the frame's index, so frames within one call differ up to 256 of them.
    // Numbering restarts at each call: two calls with the same count and rate give the same bytes,
    // which lets a test rebuild the expected audio.
    std::vector<std::uint8_t> stream;
    for (int k = 0; k < count; ++k) {
        const auto header = *AACEncoder::adtsHeader(20, rate);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), 20, static_cast<std::uint8_t>(k));
    }
    return stream;
}

// Left unrounded; the tests round it with llround before comparing. For example, 343 frames are
// 43.904 s, stored as 44.
double secondsOf(int frames) {
    return frames * 1024.0 / kRate;
}

// Counts how often the store asks for the key to open with; the keyring behind it can be swapped.
class CountingKeys final : public RecordingKeyStore {
  public:
    explicit CountingKeys(std::shared_ptr<RecordingKeyStore> keyring) : keyring(std::move(keyring)) {}
    SymmetricKeyData loadOrCreateKey() override { return keyring->loadOrCreateKey(); }
    SymmetricKeyData loadKey() override {
        // Counted before forwarding, so a request that fails because there is no key counts too.
        ++loads;
        return keyring->loadKey();
    }
    bool hasKey() override { return keyring->hasKey(); }
    void deleteKey() override { keyring->deleteKey(); }

    // Public so that a test can swap the keyring after the recordings were sealed, for an empty
    // one or one with another key.
    std::shared_ptr<RecordingKeyStore> keyring;
    int loads = 0;
};

// Holds no key, so loading one from it fails.
std::shared_ptr<RecordingKeyStore> emptyKeyring() {
    return std::make_shared<InMemoryRecordingKeyStore>();
}

// Every regular file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    // Keyed by path relative to the root, so two snapshots compare equal only if no file was
    // added, removed, renamed or changed. Folders themselves leave no entry.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] = readText(entry.path());
        }
    }
    return files;
}

// The folder sits in memory: the fixtures make hundreds of appends, each flushed.
class Recovery : public ::testing::Test, public testing::StoreFixture {
  public:
    Recovery() : testing::StoreFixture(true) {}

    // A recording whose channel gets `frames` ADTS frames, `perBox` to a sealed frame.
    Uuid recording(int meFrames, int themFrames, int perBox = 7) {
        // The recording is begun but not finalized, which is the state a crash leaves and recovery
        // looks for. A channel given 0 frames gets no append at all.
        const auto id = store->begin("evt", std::nullopt).id;
        append(id, RecordingChannel::me, meFrames, perBox);
        append(id, RecordingChannel::them, themFrames, perBox);
        return id;
    }
    void append(const Uuid& id, RecordingChannel channel, int frames, int perBox) {
        // The last box takes what is left: 97 frames at 7 to a box make 13 full boxes and one of
        // 6.
        for (int done = 0; done < frames; done += perBox) {
            store->appendChannel(channel, id, adts(std::min(perBox, frames - done)));
        }
    }
    std::filesystem::path channelFile(const Uuid& id, RecordingChannel channel) const {
        return file(id, std::string(rawValue(channel)) + ".aenc");
    }
    // Where each frame of a channel file begins (its length field).
    std::vector<std::size_t> frameStarts(const Uuid& id, RecordingChannel channel) const {
        const auto bytes = readText(channelFile(id, channel));
        const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::vector<std::size_t> starts;
        for (auto box : ChannelFrames::frames({base, bytes.size()})) {
            // The spans point into `bytes` just past the 4-byte length field, so stepping back by
            // 4 gives the offset where the whole frame starts.
            starts.push_back(static_cast<std::size_t>(box.data() - base) - 4);
        }
        return starts;
    }
    // Flips the last byte (the tag's) of the box of frame `index`.
    void damageFrame(const Uuid& id, RecordingChannel channel, std::size_t index) {
        // A box ends where the next frame starts; the last one has no successor, so its end is
        // worked out separately. One bit is flipped and the length field is left alone, so the
        // frame is still found but fails authentication. Damaging the same frame twice would flip
        // the bit back.
        auto bytes = readText(channelFile(id, channel));
        const auto starts = frameStarts(id, channel);
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : lastFrameEnd(id, channel);
        bytes[end - 1] = static_cast<char>(bytes[end - 1] ^ 0x40);
        writeText(channelFile(id, channel), bytes);
    }
    // The end of the last whole frame, which is less than the file size when stray bytes follow.
    // The file must hold at least one whole frame, because back() is called on the list.
    std::size_t lastFrameEnd(const Uuid& id, RecordingChannel channel) const {
        const auto bytes = readText(channelFile(id, channel));
        const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const auto boxes = ChannelFrames::frames({base, bytes.size()});
        return static_cast<std::size_t>(boxes.back().data() + boxes.back().size() - base);
    }
    // Writes past the store, so the bytes are neither sealed nor framed. A literal with zero bytes
    // has to come as a std::string with an explicit length, or it would end at the first zero.
    void appendRaw(const Uuid& id, RecordingChannel channel, std::string_view bytes) {
        writeText(channelFile(id, channel), readText(channelFile(id, channel)) + std::string(bytes));
    }

    Report recover() { return recoverer->recoverStranded(); }

    // Wraps the fixture's own keyring, so boxes sealed through `store` open in `recoverer` until a
    // test swaps it.
    std::shared_ptr<CountingKeys> counting = std::make_shared<CountingKeys>(keys);
    // A second store object on the same root: `store` builds and inspects recordings, this one
    // runs the recovery. It takes `counting` on construction and so must be declared after it. Its
    // clock stands still, which makes recoveredAt an exact value to compare.
    std::unique_ptr<RecordingStore> recoverer = std::make_unique<RecordingStore>(root, counting, [] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1741950000));
    });
    // Must be the same second as the clock given to `recoverer`.
    const RecordingStore::Instant runAt{std::chrono::seconds(1741950000)};
};

// A last frame that is whole by its length but does not open is treated as torn, unlike a damaged
// frame with good ones after it, which stays in place.
TEST_F(Recovery, ATornLastFrameIsCutIntoTheTailFileAndTheRestFinalized) {
    const auto id = recording(50 * 7, 0);
    damageFrame(id, RecordingChannel::me, 49);
    appendRaw(id, RecordingChannel::me, "\x01\x02");  // stray bytes after the torn frame
    const auto original = readText(channelFile(id, RecordingChannel::me));
    // The start of the damaged frame's length field, so the tail file receives that whole frame
    // and the two stray bytes after it.
    const auto cut = frameStarts(id, RecordingChannel::me).back();

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    EXPECT_EQ(readText(file(id, "me.aenc.tail.unrecoverable")), original.substr(cut));
    EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), original.substr(0, cut));
    const auto item = store->item(id);
    EXPECT_TRUE(item.isFinalized);
    EXPECT_EQ(item.recovery, RecoveryOutcome::uploadable);
    EXPECT_EQ(item.recoveredAt, runAt);
    // 49 boxes of 7 frames are 343 frames or 43.904 s, so 44 is stored; the damaged box adds
    // nothing.
    EXPECT_EQ(item.durationSeconds, std::llround(secondsOf(49 * 7)));
    EXPECT_EQ(item.meEncryptedBytes, static_cast<std::int64_t>(cut));
    EXPECT_FALSE(item.recoveryDroppedChannels);
    ASSERT_TRUE(item.upload);
    EXPECT_TRUE(item.upload->me);
    EXPECT_FALSE(item.upload->them);
    // Opens the shortened file again with the real key, to show that the cut fell exactly on a
    // frame boundary.
    EXPECT_EQ(testing::openAllFrames(channelFile(id, RecordingChannel::me), key, id, "me").size(), 49U);
}

// A frame that does not open is a gap: the channel plays across it and keeps every frame that opens.
TEST_F(Recovery, ADamagedFrameInsideAChannelIsPassedOverAndTheRestIsFinalized) {
    struct Case {
        const char* name;
        int boxes;
        std::vector<std::size_t> damaged;
        // Boxes that open; only these count towards duration and upload.
        int provenBoxes;
    };
    const Case cases[] = {
        {"the first of three frames", 3, {0}, 2},
        {"frame 20 of 50", 50, {19}, 49},
        {"the first and the last of ten", 10, {0, 9}, 8},
    };
    // Recordings from earlier rounds are finalized by then, so each run reports just the new one.
    for (const auto& c : cases) {
        const auto id = recording(c.boxes * 7, 7);
        for (const auto index : c.damaged) {
            damageFrame(id, RecordingChannel::me, index);
        }
        EXPECT_EQ(recover(), (Report{.recovered = 1})) << c.name;

        const auto item = store->item(id);
        EXPECT_TRUE(item.isFinalized) << c.name;
        EXPECT_EQ(item.recovery, RecoveryOutcome::uploadable) << c.name;
        EXPECT_FALSE(item.recoveryDroppedChannels) << c.name;
        // Gaps add no time: 2 boxes are 1.792 s and give 2, 8 boxes are 7.168 s and give 7. The
        // other channel has 7 frames, 0.896 s, and is never the longer one.
        EXPECT_EQ(item.durationSeconds, std::llround(secondsOf(c.provenBoxes * 7))) << c.name;
        ASSERT_TRUE(item.upload) << c.name;
        EXPECT_TRUE(item.upload->me) << c.name;
        EXPECT_TRUE(item.upload->them) << c.name;
        // This name is for a whole channel set aside, which must not happen while some of its
        // frames open.
        EXPECT_FALSE(std::filesystem::exists(file(id, "me.aenc.unrecoverable"))) << c.name;
        std::vector<std::uint8_t> opened;
        // Each box was sealed from its own adts(7) call and so holds the same bytes. The upload is
        // therefore that block once per opened box, joined without filler for the gaps.
        for (int box = 0; box < c.provenBoxes; ++box) {
            const auto audio = adts(7);
            opened.insert(opened.end(), audio.begin(), audio.end());
        }
        EXPECT_EQ(testing::readBytes(store->stageChannelForUpload(RecordingChannel::me, id).url), opened)
            << c.name;
    }
}

TEST_F(Recovery, AMalformedBoxBetweenGoodFramesIsPassedOverAndStaysInTheFile) {
    const auto id = store->begin("evt", std::nullopt).id;
    append(id, RecordingChannel::me, 2 * 7, 7);
    // The length field says 10 and 10 bytes follow, so the frame is whole, but its content was
    // never sealed. The 4 is needed because the literal begins with zero bytes.
    appendRaw(id, RecordingChannel::me, std::string("\0\0\0\x0a", 4) + "0123456789");
    append(id, RecordingChannel::me, 7, 7);
    const auto original = readText(channelFile(id, RecordingChannel::me));

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    // The last frame opens, so there is nothing to cut, and the bad box is left inside the file.
    EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), original);
    // 21 frames are 2.688 s, stored as 3.
    EXPECT_EQ(store->item(id).durationSeconds, std::llround(secondsOf(3 * 7)));
}

TEST_F(Recovery, DurationIsTheLongestProvenChannelRoundedHalvesAwayFromZero) {
    struct Case {
        int meFrames;
        int themFrames;
        std::int64_t seconds;
    };
    // 238 frames are 30.464 s, 231 are 29.568 s, 98 are 12.544 s, 97 are 12.416 s.
    for (const auto& c :
         {Case{238, 231, 30}, Case{98, 0, 13}, Case{0, 98, 13}, Case{97, 0, 12}, Case{4, 0, 1}}) {
        const auto id = recording(c.meFrames, c.themFrames);
        EXPECT_EQ(recover(), (Report{.recovered = 1})) << c.meFrames << "/" << c.themFrames;
        EXPECT_EQ(store->item(id).durationSeconds, c.seconds) << c.meFrames << "/" << c.themFrames;
    }
    EXPECT_EQ(std::llround(2.5), 3);  // the rounding the store relies on for exact halves
}

// Channels that do not prove: nothing of them is kept, and alone they leave the recording as it was.
TEST_F(Recovery, AChannelWithoutAFrameThatOpensOrWithBrokenAudioDoesNotProve) {
    struct Case {
        const char* name;
        int boxes;
        // Runs after the good boxes are appended, either damaging those or adding a bad one behind
        // them.
        std::function<void(Recovery&, const Uuid&)> damage;
    };
    const std::vector<Case> cases{
        {"its only frame fails authentication", 1,
         [](Recovery& t, const Uuid& id) { t.damageFrame(id, RecordingChannel::me, 0); }},
        {"both of its frames fail authentication", 2,
         [](Recovery& t, const Uuid& id) {
             t.damageFrame(id, RecordingChannel::me, 0);
             t.damageFrame(id, RecordingChannel::me, 1);
         }},
        {"the audio ends inside an ADTS frame", 50,
         [](Recovery& t, const Uuid& id) {
             // The three frames lose their last 5 bytes before sealing, so the box opens correctly
             // and only the audio inside is incomplete. Opening is thus not enough: 50 good boxes
             // before it do not save the channel.
             auto cut = adts(3);
             cut.erase(cut.end() - 5, cut.end());
             t.store->appendChannel(RecordingChannel::me, id, cut);
         }},
        {"the audio is not ADTS", 50,
         [](Recovery& t, const Uuid& id) {
             // Sealed like any other box, so it passes authentication and fails only when read as
             // ADTS.
             t.store->appendChannel(RecordingChannel::me, id, testing::bytesOf("plain"));
         }},
    };
    for (const auto& c : cases) {
        const auto id = store->begin("evt", std::nullopt).id;
        append(id, RecordingChannel::me, c.boxes * 7, 7);
        c.damage(*this, id);
        // Taken after the damage, so the comparison below sees only what recovery itself changed.
        const auto before = snapshot(folder(id));

        EXPECT_EQ(recover(), (Report{.unuploadable = 1})) << c.name;

        auto after = snapshot(folder(id));
        const auto item = store->item(id);
        EXPECT_EQ(item.recovery, RecoveryOutcome::unuploadable) << c.name;
        EXPECT_EQ(item.recoveredAt, runAt) << c.name;
        EXPECT_FALSE(item.isFinalized) << c.name;
        EXPECT_FALSE(item.uploadId) << c.name;
        // The outcome and its time are written to meta.json, so that file must differ. Every other
        // file has to be the same, with nothing cut, renamed or added.
        after.erase("meta.json");
        auto expected = before;
        expected.erase("meta.json");
        EXPECT_EQ(after, expected) << c.name;
    }
}

// With no channel to keep, nothing is set aside either: both files stay under their own names, and
// no channel is listed as dropped.
TEST_F(Recovery, NeitherChannelProvenIsUnuploadableWithBothFilesUnchanged) {
    const auto id = recording(7, 7);
    damageFrame(id, RecordingChannel::me, 0);
    damageFrame(id, RecordingChannel::them, 0);
    const auto me = readText(channelFile(id, RecordingChannel::me));
    const auto them = readText(channelFile(id, RecordingChannel::them));

    EXPECT_EQ(recover(), (Report{.unuploadable = 1}));

    EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), me);
    EXPECT_EQ(readText(channelFile(id, RecordingChannel::them)), them);
    const auto item = store->item(id);
    EXPECT_EQ(item.recovery, RecoveryOutcome::unuploadable);
    EXPECT_FALSE(item.isFinalized);
    EXPECT_FALSE(item.recoveryDroppedChannels);
    // The recorded outcome ends the live state even though the recording is not finalized.
    EXPECT_FALSE(item.isCaptureLive());
}

// A crash in the middle of an append leaves part of a frame: it holds no audio, and counted in the
// channel's size it would be sent for ever as bytes no reader finds. It goes aside with the rest of
// what no whole frame covers.
TEST_F(Recovery, WhatFollowsTheLastWholeFrameIsCutAsideAndNotCounted) {
    struct Case {
        const char* name;
        // Explicit lengths keep the zero bytes. The last case announces 0x1000, that is 4,096
        // bytes, and only 5 follow; a zero length ends the walk although more bytes come after it.
        std::string tail;
    };
    const Case cases[] = {
        {"one stray byte", std::string("\x01")},
        {"three stray bytes", std::string("\x01\x02\x03")},
        {"a zero length and more", std::string("\0\0\0\0garbage", 11)},
        {"a frame cut short", std::string("\0\0\x10\0short", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = recording(5 * 7, 0);
        const auto whole = readText(channelFile(id, RecordingChannel::me));
        appendRaw(id, RecordingChannel::me, c.tail);

        EXPECT_EQ(recover(), (Report{.recovered = 1}));

        EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), whole);
        // The tail is kept byte for byte, length field included, so the cut loses nothing.
        EXPECT_EQ(readText(file(id, "me.aenc.tail.unrecoverable")), c.tail);
        const auto item = store->item(id);
        // Measured after the cut: the size counts whole frames only.
        EXPECT_EQ(item.meEncryptedBytes, static_cast<std::int64_t>(whole.size()));
        EXPECT_EQ(item.durationSeconds, std::llround(secondsOf(5 * 7)));
    }
}

// A channel cut again (after a later crash) sets its new tail beside the earlier ones, never over
// them; a run that ended between setting its tail aside and the cut finds that copy and adds none.
TEST_F(Recovery, ASecondCutTakesTheNextFreeTailNameAndKeepsEveryEarlierTail) {
    struct Case {
        const char* name;
        std::vector<std::string> earlierTails;  // by name, each with its own bytes
        // Puts a folder where the tail file would go, so that name is taken although no tail lies
        // there.
        bool folderAtTheFirstName;
        // Mimics a run that copied the tail and stopped before shortening the channel.
        bool ownTailAlreadyAside;
        std::string expectedName;
    };
    const Case cases[] = {
        {"nothing set aside yet", {}, false, false, "me.aenc.tail.unrecoverable"},
        {"one earlier cut", {"me.aenc.tail.unrecoverable"}, false, false, "me.aenc.tail.unrecoverable.1"},
        {"two earlier cuts",
         {"me.aenc.tail.unrecoverable", "me.aenc.tail.unrecoverable.1"},
         false,
         false,
         "me.aenc.tail.unrecoverable.2"},
        {"a folder in the way", {}, true, false, "me.aenc.tail.unrecoverable.1"},
        {"this cut's tail set aside by an interrupted run", {}, false, true, "me.aenc.tail.unrecoverable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = recording(5 * 7, 0);
        const auto whole = readText(channelFile(id, RecordingChannel::me));
        appendRaw(id, RecordingChannel::me, "\x01\x02\x03");
        for (const auto& name : c.earlierTails) {
            // Each earlier tail holds its own name, so one overwritten or moved to another name
            // would show.
            writeText(file(id, name), "earlier tail " + name);
        }
        if (c.folderAtTheFirstName) {
            // The inner folder keeps the outer one from being empty, so a plain remove could not
            // clear it out of the way.
            std::filesystem::create_directories(file(id, "me.aenc.tail.unrecoverable") / "occupied");
        }
        if (c.ownTailAlreadyAside) {
            // The same three bytes as the stray tail of the channel: the existing copy is
            // recognised by its content and used as this cut's tail.
            writeText(file(id, "me.aenc.tail.unrecoverable"), "\x01\x02\x03");
        }

        EXPECT_EQ(recover(), (Report{.recovered = 1}));

        EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), whole);
        EXPECT_EQ(readText(file(id, c.expectedName)), "\x01\x02\x03");
        for (const auto& name : c.earlierTails) {
            EXPECT_EQ(readText(file(id, name)), "earlier tail " + name);
        }
        std::vector<std::string> tails;
        for (const auto& entry : std::filesystem::directory_iterator(folder(id))) {
            if (entry.path().filename().string().starts_with("me.aenc.tail.")) {
                tails.push_back(entry.path().filename().string());
            }
        }
        // The obstructing folder matches the prefix as well, hence 2 in that case: the folder and
        // the new tail. Where the tail was already aside the count stays at 1, which shows no
        // second copy was made.
        EXPECT_EQ(tails.size(), c.earlierTails.size() + (c.folderAtTheFirstName ? 2 : 1))
            << "one tail for this cut and no more";
    }
}

// With no bytes after the last frame and that frame opening, not even an empty tail file may
// appear.
TEST_F(Recovery, AChannelEndingOnAWholeFrameIsLeftAsItIs) {
    const auto id = recording(5 * 7, 0);
    const auto whole = readText(channelFile(id, RecordingChannel::me));

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    EXPECT_EQ(readText(channelFile(id, RecordingChannel::me)), whole);
    EXPECT_FALSE(std::filesystem::exists(file(id, "me.aenc.tail.unrecoverable")));
}

// A crash between creating a temporary and renaming it over its file leaves the temporary; only the
// names the store's own atomic writes give, inside recording folders, are removed.
TEST_F(Recovery, TemporariesOfInterruptedWritesAreRemovedAndEveryOtherFileKept) {
    // Temporaries are cleared from finalized recordings too, so the check runs on one of each
    // kind.
    const auto stranded = recording(7, 7);
    const auto finished = recording(7, 7);
    store->finalize(finished, 1);
    // The pattern is a dot, a file name of the store's, a dot, 16 lowercase hexadecimal digits and
    // ".tmp". Tail files count with or without a number, and the number may have several digits.
    const std::vector<std::string> interrupted{".meta.json.0123456789abcdef.tmp",
                                               ".me.aenc.fedcba9876543210.tmp",
                                               ".them.aenc.00000000000000aa.tmp",
                                               ".me.env.aenc.1111111111111111.tmp",
                                               ".people.sealed.2222222222222222.tmp",
                                               ".transcript.aenc.3333333333333333.tmp",
                                               ".them.aenc.tail.unrecoverable.4444444444444444.tmp",
                                               ".me.aenc.tail.unrecoverable.12.6666666666666666.tmp"};
    // Each name misses the pattern in one respect, so loosening any part of the match would delete
    // one of them.
    const std::vector<std::string> others{
        ".meta.json.tmp",                                      // no random part
        ".meta.json.0123456789abcdeg.tmp",                     // not hexadecimal
        ".meta.json.0123456789ABCDEF.tmp",                     // not the store's digits
        ".meta.json.0123456789abcde.tmp",                      // one digit short
        "meta.json.0123456789abcdef.tmp",                      // not hidden
        ".notes.txt.0123456789abcdef.tmp",                     // not a file of the store's
        ".meta.json.0123456789abcdef.tmp~",                    // another program's backup
        ".me.aenc.tail.unrecoverable.x.0123456789abcdef.tmp",  // not a numbered tail
        ".me.aenc.tail.unrecoverable..0123456789abcdef.tmp",   // no number
    };
    for (const auto& id : {stranded, finished}) {
        for (const auto& name : interrupted) {
            writeText(file(id, name), "half");
        }
        for (const auto& name : others) {
            writeText(file(id, name), "other");
        }
    }
    // The name matches but it is a folder, and only files are removed.
    std::filesystem::create_directory(file(stranded, ".me.aenc.5555555555555555.tmp"));
    // The same name in the root, and below in a folder that is not a recording's, has to survive:
    // the cleaning is limited to recording folders.
    writeText(root / ".meta.json.0123456789abcdef.tmp", "outside any recording");
    std::filesystem::create_directories(root / "not-a-recording");
    writeText(root / "not-a-recording" / ".meta.json.0123456789abcdef.tmp", "outside any recording");

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    for (const auto& id : {stranded, finished}) {
        SCOPED_TRACE(id.string());
        for (const auto& name : interrupted) {
            EXPECT_FALSE(std::filesystem::exists(file(id, name))) << name;
        }
        for (const auto& name : others) {
            EXPECT_EQ(readText(file(id, name)), "other") << name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(file(stranded, ".me.aenc.5555555555555555.tmp")));
    EXPECT_TRUE(std::filesystem::exists(root / ".meta.json.0123456789abcdef.tmp"));
    EXPECT_TRUE(std::filesystem::exists(root / "not-a-recording" / ".meta.json.0123456789abcdef.tmp"));
    EXPECT_TRUE(store->item(stranded).isFinalized);
}

TEST_F(Recovery, TemporariesStayWhileAnotherProcessHoldsTheRecoveryLock) {
    // Makes `recoverer` take the lock while there is nothing to recover. It keeps the lock after
    // the run, so the recording made next is seen only by a store that cannot get it.
    EXPECT_EQ(recover(), (Report{}));
    const auto id = recording(7, 0);
    writeText(file(id, ".meta.json.0123456789abcdef.tmp"), "being written");

    // Another store object in the same process stands in for the other process, since the lock
    // keeps them apart as well.
    EXPECT_EQ(makeStore()->recoverStranded(), (Report{.lockHeldElsewhere = true}));

    // While the lock is held elsewhere the temporary may belong to a write still going on, and
    // removing it would break the rename that follows.
    EXPECT_EQ(readText(file(id, ".meta.json.0123456789abcdef.tmp")), "being written");
}

// Three ways to have no whole frame: no audio appended, fewer bytes than the 4-byte length field,
// and a length of zero.
TEST_F(Recovery, RecordingsWithoutACompleteFrameAreAbandonedWithoutAskingForTheKey) {
    const auto empty = store->begin("evt", std::nullopt).id;
    const auto shortTail = store->begin("evt", std::nullopt).id;
    writeText(file(shortTail, "me.aenc"), "\x01\x02\x03");
    const auto zeroLength = store->begin("evt", std::nullopt).id;
    writeText(file(zeroLength, "them.aenc"), std::string("\0\0\0\0rest", 8));
    // Any request for the key would now fail, and would also be counted.
    counting->keyring = emptyKeyring();

    EXPECT_EQ(recover(), (Report{.abandoned = 3}));

    EXPECT_EQ(counting->loads, 0);
    for (const auto& id : {empty, shortTail, zeroLength}) {
        const auto item = store->item(id);
        EXPECT_EQ(item.recovery, RecoveryOutcome::abandoned);
        EXPECT_FALSE(item.isFinalized);
    }
    // Abandoning only records the outcome; the stray bytes are not cut or moved.
    EXPECT_EQ(readText(file(shortTail, "me.aenc")), "\x01\x02\x03");
}

TEST_F(Recovery, WithoutAKeyFramedRecordingsAreDeferredAndTheKeyringAskedOnce) {
    const auto first = recording(7, 7);
    const auto second = recording(0, 14);
    // Taken before the first run and so without the lock file, which is why that entry is erased
    // from the later snapshot.
    const auto before = snapshot(root);
    counting->keyring = emptyKeyring();

    EXPECT_EQ(recover(), (Report{.deferred = 2}));

    // One request for two recordings: the missing key is remembered for the rest of the run.
    EXPECT_EQ(counting->loads, 1);
    auto after = snapshot(root);
    after.erase(".recovery.lock");
    EXPECT_EQ(after, before);
    for (const auto& id : {first, second}) {
        // No outcome is stored, which is what keeps the recordings open to a later run.
        EXPECT_FALSE(store->item(id).recovery);
    }

    // Deferred recordings are examined again by the next run, which asks for the key anew.
    counting->keyring = keys;
    EXPECT_EQ(recover(), (Report{.recovered = 2}));
    EXPECT_EQ(counting->loads, 2);
}

// The recordings differ in length, from one box to four in the first channel, and the number of
// boxes does not change the count of key requests either.
TEST_F(Recovery, TheKeyIsFetchedOncePerRun) {
    for (int i = 0; i < 4; ++i) {
        recording(7 * (i + 1), 7);
    }
    EXPECT_EQ(recover(), (Report{.recovered = 4}));
    EXPECT_EQ(counting->loads, 1);
}

TEST_F(Recovery, ARecordingSealedUnderAnotherKeyIsDeferredAndLeftUntouched) {
    const auto id = recording(10 * 7, 10 * 7);
    const auto before = snapshot(folder(id));
    // All boxes are intact but none opens with this key. Calling that unuploadable would write off
    // audio the right key can still open, so the recording is deferred with no outcome and no file
    // changed.
    counting->keyring = std::make_shared<InMemoryRecordingKeyStore>(testing::keyOfByte(0x11));  // replaced

    EXPECT_EQ(recover(), (Report{.deferred = 1}));
    EXPECT_EQ(snapshot(folder(id)), before);
    EXPECT_FALSE(store->item(id).recovery);
}

TEST_F(Recovery, ASecondStoreObjectFindsTheLockHeldAndChangesNothing) {
    const auto stranded = recording(7, 7);
    // The lock outlives the run for as long as `recoverer` exists, and the rest of the test
    // depends on that.
    EXPECT_EQ(recover(), (Report{.recovered = 1}));
    const auto another = recording(7, 0);
    const auto before = snapshot(root);

    auto second = makeStore();
    EXPECT_EQ(second->recoverStranded(), (Report{.lockHeldElsewhere = true}));
    // Asked twice, to show that a refused attempt leaves nothing behind that would let the next
    // one through.
    EXPECT_EQ(second->recoverStranded(), (Report{.lockHeldElsewhere = true}));
    EXPECT_EQ(snapshot(root), before);
    EXPECT_FALSE(store->item(another).recovery);
    EXPECT_TRUE(store->item(stranded).isFinalized);
}

TEST_F(Recovery, RunningAgainFindsNothingLeftAndJudgedOrFinalizedRecordingsAreNeverCounted) {
    recording(7, 0);
    // No audio is appended, so this recording accounts for the abandoned count.
    store->begin("evt", std::nullopt);
    const auto finished = recording(7, 7);
    store->finalize(finished, 1);

    EXPECT_EQ(recover(), (Report{.recovered = 1, .abandoned = 1}));
    const auto before = snapshot(root);
    // The same object may run again under the lock it already holds: the report is empty and does
    // not say that the lock is held elsewhere.
    EXPECT_EQ(recover(), (Report{}));
    // Equal snapshots mean that recordings already judged are not written again, so recoveredAt
    // keeps its first value.
    EXPECT_EQ(snapshot(root), before);
    EXPECT_TRUE(std::filesystem::exists(root / ".recovery.lock"));
    // Readable and writable by the owner only.
    EXPECT_EQ(testing::modeOf(root / ".recovery.lock"), 0600U);
}

// Two recordings whose record cannot be used, one by content and one by a failing read, stand
// beside two normal ones. Neither is counted in the report, and neither stops the run.
TEST_F(Recovery, AnUnreadableMetaJsonIsPassedOverAndEveryOtherRecordingRecovered) {
    const auto garbled = recording(7, 0);
    writeText(file(garbled, "meta.json"), "{not json");
    const auto unreadable = store->begin("evt", std::nullopt).id;
    std::filesystem::remove(file(unreadable, "meta.json"));
    std::filesystem::create_directory(file(unreadable, "meta.json"));  // read() fails with EISDIR
    const auto good = recording(7, 7);
    const auto abandoned = store->begin("evt", std::nullopt).id;

    EXPECT_EQ(recover(), (Report{.recovered = 1, .abandoned = 1}));

    EXPECT_TRUE(store->item(good).isFinalized);
    EXPECT_EQ(store->item(abandoned).recovery, RecoveryOutcome::abandoned);
    // The garbled record and its audio are left as found, not replaced or judged.
    EXPECT_EQ(readText(file(garbled, "meta.json")), "{not json");
    EXPECT_TRUE(std::filesystem::exists(file(garbled, "me.aenc")));
}

TEST_F(Recovery, ARecordInAnotherRecordingsFolderIsLeftThereAndItsOwnRecordingJudgedAlone) {
    const auto a = store->begin("evt", std::nullopt).id;
    const auto b = recording(7, 0);
    const auto aMeta = meta(a);
    const auto bAudio = readText(file(b, "me.aenc"));
    // The folder of `b` now holds a record that names `a`. Following it would judge `a` twice, or
    // write the outcome for one recording into the folder of the other.
    writeText(file(b, "meta.json"), aMeta);

    // Only `a` is counted, once, and as abandoned because its own folder has no audio; the frames
    // of `b` are not credited to it.
    EXPECT_EQ(recover(), (Report{.abandoned = 1}));

    EXPECT_EQ(store->item(a).recovery, RecoveryOutcome::abandoned);
    EXPECT_EQ(meta(b), aMeta);
    EXPECT_EQ(readText(file(b, "me.aenc")), bAudio);
}

TEST_F(Recovery, AChannelSetAsideByAnInterruptedRunIsStillReportedDropped) {
    const auto id = recording(7, 7);
    // The state left when a run renamed the channel and ended before writing meta.json. The next
    // run has only the set-aside name to tell it that a channel was dropped.
    std::filesystem::rename(channelFile(id, RecordingChannel::them), file(id, "them.aenc.unrecoverable"));

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    const auto item = store->item(id);
    EXPECT_EQ(item.recoveryDroppedChannels, std::vector{RecordingChannel::them});
    // The size covers the channel file under its normal name, which is gone.
    EXPECT_EQ(item.themEncryptedBytes, 0);
}

TEST_F(Recovery, ASetAsideFileFromBeforeIsNeverOverwritten) {
    const auto id = recording(7 * 3, 7);
    writeText(file(id, "me.aenc.unrecoverable"), "earlier");
    // Damages all three boxes so that nothing in the channel opens. The other channel is intact,
    // and so the recording is still recovered without this one.
    for (std::size_t index = 0; index < 3; ++index) {
        damageFrame(id, RecordingChannel::me, index);
    }
    const auto original = readText(channelFile(id, RecordingChannel::me));

    EXPECT_EQ(recover(), (Report{.recovered = 1}));

    EXPECT_EQ(readText(file(id, "me.aenc.unrecoverable")), "earlier");
    // The first name is taken, so the whole channel moves to the next number with its bytes
    // unchanged.
    EXPECT_EQ(readText(file(id, "me.aenc.unrecoverable.1")), original);
    EXPECT_EQ(store->item(id).recoveryDroppedChannels, std::vector{RecordingChannel::me});
}

TEST_F(Recovery, FailedWritesDeferTheRecordingWithoutAnOutcome) {
    // The channel cannot be cut back: nothing is cut.
    const auto torn = recording(7 * 3, 0);
    damageFrame(torn, RecordingChannel::me, 2);
    // Stands in for the truncation and fails with a disk error. `torn` is captured by value and
    // the fixture by pointer; both outlast the calls.
    recoverer->setCutBackOverride([this, torn](int, std::uint64_t) {
        throw FileError(EIO, "ftruncate", channelFile(torn, RecordingChannel::me));
    });
    const auto tornBytes = readText(channelFile(torn, RecordingChannel::me));
    // meta.json cannot be written.
    const auto abandoned = store->begin("evt", std::nullopt).id;
    // Applies to every record this store writes, so the abandoned outcome cannot be saved.
    recoverer->setMetaWriteOverride(
        [](std::string_view, const std::filesystem::path& path) { throw FileError(ENOSPC, "write", path); });

    // A failed write is not an outcome: both recordings count as deferred, and the run itself ends
    // normally instead of throwing.
    EXPECT_EQ(recover(), (Report{.deferred = 2}));

    EXPECT_EQ(readText(channelFile(torn, RecordingChannel::me)), tornBytes);
    // Read through the other store object, so this is what lies on disk and not something
    // `recoverer` only holds in memory.
    EXPECT_FALSE(store->item(torn).recovery);
    EXPECT_FALSE(store->item(abandoned).recovery);
}

TEST_F(Recovery, ALockFileThatCannotBeOpenedFailsTheRun) {
    // A folder at the lock's path makes opening it fail, which is a different matter from a lock
    // held by someone else: that gives a report, this an error.
    std::filesystem::create_directory(root / ".recovery.lock");
    // Caught by hand instead of with EXPECT_THROW, because the error's value is compared and not
    // just its type. ADD_FAILURE covers the path where nothing is thrown.
    try {
        recover();
        ADD_FAILURE() << "recovered without the lock";
    } catch (const RecordingStoreError& error) {
        EXPECT_EQ(error, RecordingStoreError::io("open recovery lock: Is a directory"));
    }
}

}  // namespace
}  // namespace ruzovired
