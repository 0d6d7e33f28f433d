// Power loss in the middle of the durable writes: the file-system calls of a run are traced, every
// state the disk may be left in is rebuilt, and the readers (launch recovery for recordings) must
// find everything the run had been told was stored.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CrashStates.h"
#include "StoreTestKit.h"
#include "capture/encoding/AACEncoder.h"
#include "storage/RecordingChannel.h"
#include "storage/RecordingStore.h"
#include "support/AtomicFile.h"
#include "support/FileCallTrace.h"

namespace ruzovired {
namespace {

using testing::CrashStates;
using testing::DiskImage;
using testing::ScratchDir;
using testing::StoreFixture;

// `count` ADTS frames at 8 kHz, each with a payload of 20 bytes of the fill.
std::vector<std::uint8_t> adtsOfFill(int count, std::uint8_t fill) {
    std::vector<std::uint8_t> stream;
    for (int k = 0; k < count; ++k) {
        const auto header = *AACEncoder::adtsHeader(20, 8000);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), 20, fill);
    }
    return stream;
}

bool beginsWith(const std::vector<std::uint8_t>& whole, const std::vector<std::uint8_t>& head) {
    return whole.size() >= head.size() && std::equal(head.begin(), head.end(), whole.begin());
}

// What the run had been told was stored once the first `at` calls were made.
struct Acknowledged {
    std::size_t at = 0;
    bool begun = false;
    std::vector<std::uint8_t> me;
    std::vector<std::uint8_t> them;
    std::optional<Uuid> uploadId;
};

// One recording's capture writes and finalization, traced.
struct RecordingRun {
    Uuid id = Uuid::random();
    std::vector<Acknowledged> acknowledged;  // in the order they were given
    CrashStates states;

    explicit RecordingRun(StoreFixture& fixture) : states(fixture.root) {
        FileCallTrace trace;
        Acknowledged now;
        const auto acknowledge = [&] {
            now.at = trace.calls().size();
            acknowledged.push_back(now);
        };
        id = fixture.store->begin("meeting-1", "Standup").id;
        now.begun = true;
        acknowledge();
        const struct {
            RecordingChannel channel;
            std::vector<std::uint8_t> audio;
        } appends[] = {{RecordingChannel::me, adtsOfFill(3, 1)},
                       {RecordingChannel::them, adtsOfFill(2, 2)},
                       {RecordingChannel::me, adtsOfFill(4, 3)},
                       {RecordingChannel::them, adtsOfFill(1, 4)}};
        for (const auto& append : appends) {
            fixture.store->appendChannel(append.channel, id, append.audio);
            auto& stored = append.channel == RecordingChannel::me ? now.me : now.them;
            stored.insert(stored.end(), append.audio.begin(), append.audio.end());
            acknowledge();
        }
        now.uploadId = fixture.store->finalize(id, 1);
        acknowledge();
        states.analyse(trace.calls());
    }

    Acknowledged acknowledgedAt(std::size_t issued) const {
        Acknowledged last;
        for (const auto& step : acknowledged) {
            if (step.at <= issued) {
                last = step;
            }
        }
        return last;
    }
};

// The image laid out as a recordings folder below the scratch folder, with launch recovery run over it.
std::unique_ptr<RecordingStore> recoveredFrom(const DiskImage& image, const ScratchDir& scratch,
                                              const StoreFixture& fixture) {
    const auto root = scratch.path() / "recordings";
    std::filesystem::create_directories(root);
    CrashStates::materialize(image, root);
    auto store = std::make_unique<RecordingStore>(root, fixture.keys);
    store->recoverStranded();
    return store;
}

// Launch recovery over the image, then every acknowledged byte must read back.
void expectRecoveredFrom(const DiskImage& image, const Acknowledged& stored, const RecordingRun& run,
                         const StoreFixture& fixture, const std::string& where) {
    ScratchDir scratch(true);
    const auto recovered = recoveredFrom(image, scratch, fixture);
    auto& store = *recovered;
    const auto listing = store.listReadable();
    EXPECT_TRUE(listing.corruptItemIds.empty()) << where;
    if (!stored.begun) {
        return;
    }
    ASSERT_EQ(listing.items.size(), 1u) << where;
    const auto& item = listing.items.front();
    EXPECT_EQ(item.id, run.id) << where;
    if (stored.uploadId) {
        EXPECT_TRUE(item.isFinalized) << where;
        EXPECT_EQ(item.uploadId, stored.uploadId) << where;
    }
    for (const auto& [channel, audio] :
         {std::pair{RecordingChannel::me, stored.me}, std::pair{RecordingChannel::them, stored.them}}) {
        if (!audio.empty()) {
            EXPECT_TRUE(beginsWith(store.readChannel(channel, run.id), audio))
                << where << ": " << rawValue(channel) << " lost acknowledged audio";
        }
    }
}

TEST(PowerLoss, EveryAcknowledgedFrameAndFinalizationOfARecordingSurvivesAnyCrashState) {
    StoreFixture fixture(true);
    const RecordingRun run(fixture);
    std::size_t explored = 0;
    for (std::size_t issued = 0; issued <= run.states.callCount(); ++issued) {
        const auto stored = run.acknowledgedAt(issued);
        for (const auto& image : run.states.after(issued)) {
            ++explored;
            expectRecoveredFrom(image, stored, run, fixture, "after " + std::to_string(issued) + " calls");
        }
    }
    std::cout << "recording capture: " << explored << " crash states over " << run.states.callCount()
              << " file-system calls\n";
    EXPECT_GT(explored, run.states.callCount());
}

// Launch recovery of a recording whose last append was torn by a crash, itself traced: it cuts the
// torn frame aside and finalizes, and a power loss in the middle must leave a folder that the next
// launch recovers to the same audio.
struct TornRecordingRecovery {
    Uuid id = Uuid::random();
    Acknowledged stored;
    std::optional<std::size_t> recoveredAt;
    CrashStates states;

    explicit TornRecordingRecovery(StoreFixture& fixture) : states(tornRecording(fixture, id, stored)) {
        auto recoverer = fixture.makeStore();
        FileCallTrace trace;
        EXPECT_EQ(recoverer->recoverStranded().recovered, 1);
        recoveredAt = trace.calls().size();
        states.analyse(trace.calls());
    }

    static std::filesystem::path tornRecording(StoreFixture& fixture, Uuid& id, Acknowledged& stored) {
        id = fixture.store->begin("meeting-2", std::nullopt).id;
        stored.begun = true;
        stored.me = adtsOfFill(5, 7);
        fixture.store->appendChannel(RecordingChannel::me, id, stored.me);
        fixture.store->appendChannel(RecordingChannel::me, id, adtsOfFill(3, 8));
        // The last frame's tag no longer matches: its write was torn.
        const auto channel = fixture.file(id, "me.aenc");
        auto bytes = testing::readText(channel);
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
        testing::writeText(channel, bytes);
        return fixture.root;
    }
};

TEST(PowerLoss, ARecordingRecoveredAtLaunchKeepsItsProvenAudioWhereverTheRecoveryIsCut) {
    StoreFixture fixture(true);
    const TornRecordingRecovery run(fixture);
    std::size_t explored = 0;
    for (std::size_t issued = 0; issued <= run.states.callCount(); ++issued) {
        for (const auto& image : run.states.after(issued)) {
            ++explored;
            ScratchDir scratch(true);
            const auto recovered = recoveredFrom(image, scratch, fixture);
            auto& store = *recovered;
            const auto where = "after " + std::to_string(issued) + " calls";
            const auto item = store.item(run.id);
            EXPECT_TRUE(item.isFinalized) << where;
            EXPECT_EQ(item.meEncryptedBytes, static_cast<std::int64_t>(std::filesystem::file_size(
                                                 store.rootURL() / run.id.string() / "me.aenc")))
                << where << ": the record disagrees with the channel on the disk";
            EXPECT_EQ(store.readChannel(RecordingChannel::me, run.id), run.stored.me) << where;
        }
    }
    std::cout << "launch recovery: " << explored << " crash states over " << run.states.callCount()
              << " file-system calls\n";
    EXPECT_GT(explored, run.states.callCount());
}

// A whole-file replacement as every small state file of the application makes it: preferences,
// ledgers, owed requests, the upload journal, "meta.json".
struct ReplaceCase {
    std::string name;
    std::optional<std::string> before;  // on the disk for good before the run
    bool fixedTemporary = false;
};

TEST(PowerLoss, AReplacedFileReadsAsTheLastAcknowledgedVersionOrTheNextInAnyCrashState) {
    const std::vector<ReplaceCase> cases = {
        {"a new file", std::nullopt, false},
        {"a file replaced", std::string(300, 'o'), false},
        {"a file replaced through a temporary of a known name", std::string(300, 'o'), true},
    };
    const std::vector<std::string> versions = {"{\"v\":1}", std::string(5000, 'b'), "{}"};
    for (const auto& c : cases) {
        ScratchDir scratch(true);
        const auto folder = scratch.path() / "state";
        std::filesystem::create_directories(folder);
        const auto file = folder / "ledger.json";
        if (c.before) {
            writeFileAtomically(file, *c.before);
        }
        CrashStates states(scratch.path());
        std::vector<std::size_t> acknowledgedAt;
        {
            FileCallTrace trace;
            for (const auto& version : versions) {
                if (c.fixedTemporary) {
                    writeFileAtomicallyVia(file, folder / ".ledger.json.tmp", version);
                } else {
                    writeFileAtomically(file, version);
                }
                acknowledgedAt.push_back(trace.calls().size());
            }
            states.analyse(trace.calls());
        }
        std::size_t explored = 0;
        for (std::size_t issued = 0; issued <= states.callCount(); ++issued) {
            std::size_t done = 0;
            while (done < acknowledgedAt.size() && acknowledgedAt[done] <= issued) {
                ++done;
            }
            const auto last = done == 0 ? c.before : std::optional(versions[done - 1]);
            const auto next = done < versions.size() ? std::optional(versions[done]) : std::nullopt;
            for (const auto& image : states.after(issued)) {
                ++explored;
                const auto found = image.find("state/ledger.json");
                const auto contents = found == image.end() ? std::nullopt : found->second;
                EXPECT_TRUE(contents == last || (next && contents == next))
                    << c.name << " after " << issued
                    << " calls: " << (contents ? contents->substr(0, 20) : std::string("(absent)"));
            }
        }
        std::cout << c.name << ": " << explored << " crash states over " << states.callCount()
                  << " file-system calls\n";
        EXPECT_GT(explored, states.callCount()) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
