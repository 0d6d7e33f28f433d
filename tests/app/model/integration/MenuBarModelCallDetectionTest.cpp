// The model's call offers from a real sound server: a recording program's stream, read by the
// production activity source, with the detector's clock and ticker driven by hand.

#include <filesystem>

#include "app/model/HaloFlowsFixture.h"
#include "capture/pulse/PulseProcessActivity.h"
#include "common/PulseTestServer.h"
#include "model/ModelFlowMap.h"
#include "model/halo/UnplannedCalls.h"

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

    buildHalo();
    startCallDetection(source);
    for (double t = 5; t <= 20; t += 5)
        callTickAt(t);
    settle();
    EXPECT_FALSE(model->haloSurface()) << "nothing before 20 s of the detector's clock";

    callTickAt(25);
    settle();

    const auto* offer = shownAs<HaloCallOffer>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->platform, ConferencingPlatform::zoom);
    model->flowMap().unplannedCalls().detector()->stop();
}

}  // namespace
}  // namespace ruzovired::testing
