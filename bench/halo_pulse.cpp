// The recording pill on a real display for 18 s, as a recording shows it: the pulse running, the
// level bars moving 20 times a second and the clock ticking, hosted by the Halo's controller in its
// own window. Prints the main thread's processor time over the run (its own, so X and the
// compositor are not counted) against the 0.15 s the whole recording may spend there. Runs on the
// X display it is given, else on one of scripts/with-x11. `--dot` shows a calendar meeting's pill,
// else an unplanned one's; `--still-levels` keeps the meter on one reading; ORVIK_BENCH_SECONDS
// changes the length. Exits non-zero on a miss.
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include "FastestRuns.h"

#include "halo/HaloController.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "halo/live/HaloLiveValues.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace {

constexpr double kHaloPulseSeconds = 18;
constexpr double kHaloPulseTarget = 0.15;
constexpr int kHaloPulseReadingMs = 50;

// The calling thread's processor time so far, in seconds, to the nanosecond the scheduler counts
// (the user and system ticks of /proc move by 10 ms).
double haloPulseThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ruzovired::VUMeterReadings haloPulseReading(int n) {
    // A voice on each side in turn, loud and quiet: the bars move on most readings.
    const auto level = [](double db) {
        return ruzovired::ChannelReading::level(static_cast<float>(std::pow(10.0, db / 20)));
    };
    const double me = -6.0 - 30.0 * ((n % 7) / 6.0);
    const double them = -6.0 - 30.0 * (((n + 3) % 5) / 4.0);
    return {level(me), level(them)};
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display (as scripts/bench runs it) it runs itself again on a private one, through the
    // script beside the build folder it was built in (build/<preset>/bench/).
    if (!std::getenv("DISPLAY")) {
        const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
        const std::string script =
            (self.parent_path().parent_path().parent_path().parent_path() / "scripts" / "with-x11").string();
        std::vector<char*> arguments{const_cast<char*>(script.c_str()), argv[0]};
        for (int n = 1; n < argc; ++n) {
            arguments.push_back(argv[n]);
        }
        const std::string program = self.string();
        arguments[1] = const_cast<char*>(program.c_str());
        arguments.push_back(nullptr);
        execv(script.c_str(), arguments.data());
        std::perror(script.c_str());
        return 1;
    }
    bool dot = false;
    bool levels = true;
    for (int n = 1; n < argc; ++n) {
        dot = dot || std::strcmp(argv[n], "--dot") == 0;
        levels = levels && std::strcmp(argv[n], "--still-levels") != 0;
    }
    const char* secondsText = std::getenv("ORVIK_BENCH_SECONDS");
    const double seconds = secondsText ? std::atof(secondsText) : kHaloPulseSeconds;
    QApplication application(argc, argv);
    ruzovired::RecordingHaloModel model;
    auto env = ruzovired::HaloController::Environment::production(
        std::make_shared<ruzovired::InMemoryUserDefaults>());
    ruzovired::HaloController controller(model, env);
    controller.start();
    ruzovired::HaloRecording recording;
    if (dot) {
        recording.meetingExternalId = "meeting-1";
    }
    recording.title = "Weekly sync";
    model.publish(recording);
    auto& live = model.haloLive();
    live.update(0, haloPulseReading(0), false);

    int reading = 0;
    QElapsedTimer clock;
    QTimer readings;
    readings.setTimerType(Qt::PreciseTimer);
    QObject::connect(&readings, &QTimer::timeout, [&] {
        live.update(static_cast<int>(clock.elapsed() / 1000) + 724, haloPulseReading(levels ? ++reading : 0),
                    false);
    });
    double before = 0;
    double spent = 0;
    // The window maps and settles before the measure starts.
    QTimer::singleShot(2000, [&] {
        before = haloPulseThreadSeconds();
        clock.start();
        readings.start(kHaloPulseReadingMs);
        QTimer::singleShot(static_cast<int>(seconds * 1000), &application, [&] {
            spent = haloPulseThreadSeconds() - before;
            QCoreApplication::quit();
        });
    });
    QApplication::exec();
    const double per18 = spent * kHaloPulseSeconds / seconds;
    std::printf("halo pulse (%s marker): main thread %.3f s over %.1f s, %.3f s per 18 s\n",
                dot ? "dot" : "orvik", spent, seconds, per18);
    return ruzovired::bench::reportGoal("halo_pulse_main_thread_seconds_per_18s", per18, kHaloPulseTarget)
               ? 0
               : 1;
}
