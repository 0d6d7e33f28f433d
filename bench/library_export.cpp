// Cost of exporting a recording against reading its two channels.
//
// One hour in each channel (14,400,000 bytes each, appended in 16,384-byte chunks), in a store in
// memory (/dev/shm). Each run exports the recording into a folder in memory (then removes the two
// files, untimed); the reference reads both channels with RecordingStore::readChannel. Target: the
// export at most 1.5 times the reference; a miss exits non-zero.
//
//   bench_library_export [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>

#include "FastestRuns.h"
#include "StoreBench.h"
#include "library/RecordingLibrary.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

constexpr double kExportTargetRatio = 1.5;

struct ExportHour {
    ExportHour() {
        keys->loadOrCreateKey();
        store = std::make_shared<RecordingStore>(scratch.path() / "recordings", keys);
        id = store->begin("bench", "One hour").id;
        for (const auto& chunk : bench::noiseChunks(3)) {
            store->appendChannel(RecordingChannel::me, id, chunk);
            store->appendChannel(RecordingChannel::them, id, chunk);
        }
        store->finalize(id, 3600);
        std::filesystem::create_directories(out);
    }

    bench::Scratch scratch{"/dev/shm"};
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<RecordingStore> store;
    Uuid id = Uuid::random();
    std::filesystem::path out = scratch.path() / "export";
};

ExportHour& exportHour() {
    static ExportHour shared;
    return shared;
}

void exportRecording(benchmark::State& state) {
    auto& hour = exportHour();
    RecordingLibrary library(hour.store, LibraryThreshold::defaultWarningBytes);
    const auto calendar = ZoneCalendar::current();
    for (auto _ : state) {
        const auto written = library.exportRecording(hour.id, hour.out, calendar);
        state.PauseTiming();
        if (written.size() != 2) {
            state.SkipWithError("the export did not write both channels");
        }
        for (const auto& file : written) {
            std::filesystem::remove(file);
        }
        state.ResumeTiming();
    }
}

void readChannels(benchmark::State& state) {
    auto& hour = exportHour();
    for (auto _ : state) {
        benchmark::DoNotOptimize(hour.store->readChannel(RecordingChannel::me, hour.id));
        benchmark::DoNotOptimize(hour.store->readChannel(RecordingChannel::them, hour.id));
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    exportHour();  // recorded before any timing
    const auto best =
        bench::runFastest(argc, argv, {{"read_channels", readChannels}, {"export", exportRecording}}, 5);
    const auto reference = best.find("read_channels");
    const auto exported = best.find("export");
    if (reference == best.end() || exported == best.end() || reference->second.real <= 0) {
        std::fprintf(stderr, "library_export: the reference and the export must both run to compare them\n");
        return 2;
    }
    const double ratio = exported->second.real / reference->second.real;
    std::printf("library_export: one hour in two channels; export %.3f s, two channel reads %.3f s\n",
                exported->second.real, reference->second.real);
    return bench::reportGoal("library_export", ratio, kExportTargetRatio) ? 0 : 1;
}
