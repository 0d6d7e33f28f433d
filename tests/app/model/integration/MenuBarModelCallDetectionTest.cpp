// The model's call offers from a real sound server: a recording program's stream, read by the
// production activity source, with the detector's clock and ticker driven by hand.

#include <filesystem>

#include "app/model/HaloFlowsFixture.h"
#include "capture/pulse/PulseProcessActivity.h"
#include "common/PulseTestServer.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelCallDetection : public HaloFlowsFixture {};

TEST_F(MenuBarModelCallDetection, AProgramNamedZoomRecordingTwentySecondsIsOfferedAsAZoomCall) {
    ORVIK_REQUIRE_PULSE_SERVER(pulse);
    PulseServerLock lock(pulse);
    TempDir temp;
    const auto zoom = temp.path() / "zoom";
    std::filesystem::copy_file("/usr/bin/pacat", zoom);
    ChildProcess client({zoom.string(), "--record", "--device=mic", "--file-format=wav",
                         (temp.path() / "zoom.wav").string()});
    const auto source = std::make_shared<PulseProcessActivity>();
    ASSERT_TRUE(pollUntil([&] {
        const auto ids = source->readActiveInputBundleIDs();
        return ids && ids->contains("zoom");
    })) << "the recording never started";

    auto clock = std::make_shared<ManualCaptureClock>(0);
    auto ticker = std::make_shared<ManualHealthTickScheduler>();
    buildHalo();
    model->unplannedCallsSetting = [] { return true; };
    model->makeUnplannedCallDetector = [&](auto isEnabled, auto isRecording, auto promoted, auto onEvent) {
        return std::make_shared<UnplannedCallDetector>(
            source, clock, ticker, UnplannedCallDetector::Hooks{isEnabled, isRecording, promoted, onEvent});
    };
    model->startHaloCallDetection();
    for (double t = 5; t <= 20; t += 5) {
        clock->setT(t);
        ticker->fire();
    }
    settle();
    EXPECT_FALSE(model->haloSurface()) << "nothing before 20 s of the detector's clock";

    clock->setT(25);
    ticker->fire();
    settle();

    const auto* offer = shownAs<HaloCallOffer>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->platform, ConferencingPlatform::zoom);
    model->unplannedCallDetector()->stop();
}

}  // namespace
}  // namespace ruzovired::testing
