// The central model's refresh of what the store holds, which runs at every poll: over a store of
// 1,000 finalized recordings, none failed, it must take at most 1.3 times the store's listing alone
// (the refresh works from the listing; the recordings library's rows, which read every folder, are
// built only while an upload failed). The store lies in memory (/dev/shm) with its key in memory.
// Processor time of the calling thread; each side's fastest of its interleaved runs is compared.
//
//   bench_model_recorded_meetings [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FastestRuns.h"
#include "StoreBench.h"
#include "auth/CredentialItem.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/library/RecordedMeetings.h"
#include "model/services/ServerStack.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired {
namespace {

constexpr std::size_t kRecordedMeetings = 1'000;
constexpr double kRefreshTarget = 1.3;

// A paired model without a server (no client can be built) over a store of finalized recordings.
class ModelOverStore {
  public:
    ModelOverStore() {
        for (const auto item : kPairingCredentialItems)
            credentials->save(item, "bench");
        ModelDependencies deps;
        deps.mainExecutor = main;
        deps.background = background;
        deps.flows = std::make_shared<RecordingModelFlows>();
        deps.env =
            AppEnvironment(*Url::parse("http://127.0.0.1:9/"), *Url::parse("https://a.example/feed.xml"),
                           *Url::parse("https://127.0.0.1:9/"), "bench-anon", std::nullopt, std::nullopt,
                           "ai.brenvale.ruzovired");
        deps.store = credentials;
        deps.defaults = std::make_shared<InMemoryUserDefaults>();
        deps.supportDirOverride = scratch.path();
        deps.makeKeyStore = [keys = keys] { return keys; };
        deps.makeAPIClient = [](const AppEnvironment&, std::shared_ptr<CredentialStore>,
                                std::shared_ptr<TokenRefresher>, int) -> std::shared_ptr<OrvikAPIClient> {
            throw std::runtime_error("no server in this benchmark");
        };
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        fill(*model->flowMap().serverStack().recordingStore());
    }
    ~ModelOverStore() {
        model.reset();
        background->drain();
        main->drain();
    }

    bench::Scratch scratch{"/dev/shm"};
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::unique_ptr<MenuBarModel> model;

  private:
    static void fill(RecordingStore& store) {
        const std::vector<std::uint8_t> audio(4'000, 0x5A);
        for (std::size_t n = 0; n < kRecordedMeetings; ++n) {
            const auto id = store.begin("meeting-" + std::to_string(n), "Meeting " + std::to_string(n)).id;
            store.appendChannel(RecordingChannel::me, id, audio);
            store.appendChannel(RecordingChannel::them, id, audio);
            store.finalize(id, 10);
        }
    }
};

ModelOverStore& shared() {
    static ModelOverStore made;
    return made;
}

void listOnly(benchmark::State& state) {
    auto& store = *shared().model->flowMap().serverStack().recordingStore();
    for (auto _ : state) {
        if (store.list().items.size() != kRecordedMeetings) {
            state.SkipWithError("the listing is not the whole store");
            break;
        }
    }
}

void refreshRecorded(benchmark::State& state) {
    auto& model = *shared().model;
    for (auto _ : state) {
        model.flowMap().recordedMeetings().refresh();
        if (model.flowMap().recordedMeetings().ids().size() != kRecordedMeetings ||
            model.pendingUploads().failed != 0) {
            state.SkipWithError("the refresh did not see every recorded meeting");
            break;
        }
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    QCoreApplication application(argc, argv);
    shared();
    const auto best = bench::runFastest(
        argc, argv, {{"list", listOnly}, {"refresh_recorded_meetings", refreshRecorded}}, 10);
    const auto mine = best.find("refresh_recorded_meetings");
    const auto reference = best.find("list");
    if (mine == best.end() || reference == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr, "model_recorded_meetings: both sides must run to compare them\n");
        return 1;
    }
    std::printf("model_recorded_meetings: refresh %.4f s, list %.4f s\n", mine->second.cpu,
                reference->second.cpu);
    return bench::reportGoal("refresh_recorded_meetings", mine->second.cpu / reference->second.cpu,
                             kRefreshTarget)
               ? 0
               : 1;
}
