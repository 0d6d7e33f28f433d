// The recording pill offscreen: one meter reading pushed through the live values, with the level
// bars it changes repainted, against a repaint of the whole pill, 400 of each per run, interleaved
// runs, the fastest of each kept. A reading must cost at most a quarter of a whole repaint. Prints
// both; exits non-zero on a miss.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include "FastestRuns.h"

#include "halo/HaloWindowState.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/live/HaloLiveValues.h"

namespace {

constexpr int kHaloLevelsRepaints = 400;
constexpr double kHaloLevelsTarget = 0.25;

ruzovired::VUMeterReadings haloLevelsReading(int n) {
    // Alternating loud and quiet on each channel: every reading moves the bars, while both channels
    // stay live, so the pill's own values never change.
    const float loud = 0.5F;
    const float quiet = static_cast<float>(std::pow(10.0, -40.0 / 20));
    return n % 2 == 0 ? ruzovired::VUMeterReadings{ruzovired::ChannelReading::level(loud),
                                                   ruzovired::ChannelReading::level(quiet)}
                      : ruzovired::VUMeterReadings{ruzovired::ChannelReading::level(quiet),
                                                   ruzovired::ChannelReading::level(loud)};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ruzovired::HaloLiveValues live;
    ruzovired::HaloWindowState windowState;
    ruzovired::HaloRecording recording;
    recording.meetingExternalId = "meeting-1";
    recording.title = "Weekly sync";
    recording.platform = ruzovired::ConferencingPlatform::zoom;
    live.update(724, haloLevelsReading(0), false);
    ruzovired::HaloCardInput input;
    input.kind = ruzovired::HaloRootKind::recordingHost;
    input.surface = recording;
    input.live = &live;
    input.windowState = &windowState;
    ruzovired::HaloPillView pill;
    pill.present(input);
    pill.show();
    QCoreApplication::processEvents();

    int reading = 0;
    const auto best =
        ruzovired::bench::runFastest(argc, argv,
                                     {{"reading_with_bars",
                                       [&](benchmark::State& state) {
                                           for (auto _ : state) {
                                               for (int n = 0; n < kHaloLevelsRepaints; ++n) {
                                                   live.update(724, haloLevelsReading(++reading), false);
                                                   QCoreApplication::processEvents();
                                               }
                                           }
                                       }},
                                      {"whole_pill",
                                       [&](benchmark::State& state) {
                                           for (auto _ : state) {
                                               for (int n = 0; n < kHaloLevelsRepaints; ++n) {
                                                   pill.update();
                                                   QCoreApplication::processEvents();
                                               }
                                           }
                                       }}},
                                     5);
    const auto bars = best.find("reading_with_bars");
    const auto whole = best.find("whole_pill");
    if (bars == best.end() || whole == best.end() || whole->second.cpu <= 0) {
        std::printf("halo levels: a benchmark did not run\n");
        return 1;
    }
    std::printf("halo levels: a reading with its bars %.1f us, a whole pill %.1f us (fastest of the runs)\n",
                bars->second.cpu / kHaloLevelsRepaints * 1e6, whole->second.cpu / kHaloLevelsRepaints * 1e6);
    return ruzovired::bench::reportGoal("halo_levels_reading_vs_pill", bars->second.cpu / whole->second.cpu,
                                        kHaloLevelsTarget)
               ? 0
               : 1;
}
