// The Halo panel offscreen: showing a surface of the kind already on screen (updated in place)
// against showing a new kind (a fresh root), 400 shows each, alternating so both see the same
// heap. The in-place median must be at most a third of the new-kind median. Prints both medians
// and the goal line scripts/bench gathers; exits non-zero on a miss.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QtWidgets/QApplication>

#include "FastestRuns.h"

#include "halo/HaloController.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace {

constexpr int kHaloShows = 400;
constexpr double kHaloShowTarget = 1.0 / 3;

using HaloShowClock = std::chrono::steady_clock;

double haloShowMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ruzovired::HaloSurface haloShowRecording(int n) {
    ruzovired::HaloRecording recording;
    recording.meetingExternalId = "meeting-1";
    recording.title = "Standup " + std::to_string(n);
    return recording;
}

ruzovired::HaloSurface haloShowNudge(int n) {
    ruzovired::HaloNudge nudge;
    nudge.meetingExternalId = "meeting-1";
    nudge.secondsUntilStart = n;
    return nudge;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ruzovired::RecordingHaloModel model;
    auto env = ruzovired::HaloController::Environment::production(
        std::make_shared<ruzovired::InMemoryUserDefaults>());
    ruzovired::HaloController controller(model, env);
    controller.start();

    std::vector<double> inPlace;
    std::vector<double> newKind;
    auto timed = [&](const ruzovired::HaloSurface& surface, std::vector<double>& into) {
        const auto began = HaloShowClock::now();
        model.publish(surface);
        into.push_back(std::chrono::duration<double>(HaloShowClock::now() - began).count());
        QCoreApplication::processEvents();
    };
    for (int n = 0; n < kHaloShows; ++n) {
        timed(haloShowRecording(2 * n), newKind);
        timed(haloShowRecording(2 * n + 1), inPlace);
        timed(haloShowNudge(n), newKind);
    }
    const double inPlaceMedian = haloShowMedian(inPlace);
    const double newKindMedian = haloShowMedian(newKind);
    std::printf("halo show: in place median %.3f ms, new kind median %.3f ms (%d shows each)\n",
                inPlaceMedian * 1000, newKindMedian * 1000, kHaloShows);
    if (newKindMedian <= 0) {
        std::printf("halo show: a new kind took no measurable time\n");
        return 1;
    }
    return ruzovired::bench::reportGoal("halo_show_in_place_vs_new_kind", inPlaceMedian / newKindMedian,
                                        kHaloShowTarget)
               ? 0
               : 1;
}
