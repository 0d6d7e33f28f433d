// Cost of a library snapshot against the store reads it is made of.
//
// A thousand finalized recordings, each with a few seconds of audio in both channels and three
// attendee names, in a store in memory (/dev/shm). Each run takes RecordingLibrary::snapshot; the
// reference runs the store's disk inventory, its listing and readPeople over the same folder.
// Target: the snapshot at most 1.5 times the reference; a miss exits non-zero.
//
//   bench_library_snapshot [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>

#include "FastestRuns.h"
#include "StoreBench.h"
#include "library/RecordingLibrary.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

constexpr double kSnapshotTargetRatio = 1.5;
constexpr int kSnapshotRecordings = 1000;

struct SnapshotFolder {
    SnapshotFolder() {
        keys->loadOrCreateKey();
        store = std::make_shared<RecordingStore>(scratch.path() / "recordings", keys);
        const std::vector<std::uint8_t> audio(2'000, 7);
        for (int index = 0; index < kSnapshotRecordings; ++index) {
            const auto id =
                store->begin("evt-" + std::to_string(index), "Meeting " + std::to_string(index)).id;
            store->appendChannel(RecordingChannel::me, id, audio);
            store->appendChannel(RecordingChannel::them, id, audio);
            store->writePeople({"Ana", "Bo", "Cy"}, id);
            store->finalize(id, 600);
        }
    }

    bench::Scratch scratch{"/dev/shm"};
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<RecordingStore> store;
};

SnapshotFolder& snapshotFolder() {
    static SnapshotFolder shared;
    return shared;
}

void librarySnapshot(benchmark::State& state) {
    RecordingLibrary library(snapshotFolder().store, LibraryThreshold::defaultWarningBytes);
    const auto calendar = ZoneCalendar::current();
    for (auto _ : state) {
        const auto snapshot = library.snapshot(std::chrono::system_clock::now(), calendar);
        if (snapshot.rows.size() != kSnapshotRecordings) {
            state.SkipWithError("the snapshot missed recordings");
        }
    }
}

void storeReads(benchmark::State& state) {
    auto& store = *snapshotFolder().store;
    for (auto _ : state) {
        const auto inventory = store.diskInventory();
        const auto listed = store.list();
        std::vector<Uuid> ids;
        for (const auto& item : listed.items) {
            ids.push_back(item.id);
        }
        benchmark::DoNotOptimize(store.readPeople(ids));
        benchmark::DoNotOptimize(inventory);
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    snapshotFolder();  // made before any timing
    const auto best = bench::runFastest(
        argc, argv, {{"store_reads", storeReads}, {"library_snapshot", librarySnapshot}}, 5);
    const auto reference = best.find("store_reads");
    const auto snapshot = best.find("library_snapshot");
    if (reference == best.end() || snapshot == best.end() || reference->second.real <= 0) {
        std::fprintf(stderr,
                     "library_snapshot: the reference and the snapshot must both run to compare them\n");
        return 2;
    }
    const double ratio = snapshot->second.real / reference->second.real;
    std::printf("library_snapshot: %d recordings; snapshot %.4f s, store reads %.4f s\n", kSnapshotRecordings,
                snapshot->second.real, reference->second.real);
    return bench::reportGoal("library_snapshot", ratio, kSnapshotTargetRatio) ? 0 : 1;
}
