// The input list and the microphone's choice of input on a real sound server.

#include "capture/pulse/PulseInputDevices.h"

#include <gtest/gtest.h>

#include <set>

#include "../SoundTestSupport.h"
#include "capture/CaptureEngine.h"
#include "capture/MicRecorder.h"
#include "capture/doubles/ManualCaptureSource.h"
#include "common/PulseTestServer.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// The expected list comes from pactl rather than from the code under test. A sink named call_out
// has a monitor source named call_out.monitor, so the sources left after removing those names are
// the real inputs.
TEST(PulseInputDevicesTest, ListsExactlyTheSourcesThatAreNotMonitors) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    std::set<std::string> monitors;
    for (const auto& row : testing::tabRows(testing::run({"pactl", "list", "short", "sinks"}))) {
        monitors.insert(row.at(1) + ".monitor");
    }
    std::vector<std::string> expected;
    for (const auto& row : testing::tabRows(testing::run({"pactl", "list", "short", "sources"}))) {
        if (monitors.count(row.at(1)) == 0) {
            expected.push_back(row.at(1));
        }
    }
    std::string defaultSource = testing::run({"pactl", "get-default-source"});
    // Cuts the newline pactl ends its output with. If the output is empty or only newlines,
    // find_last_not_of gives npos, npos + 1 wraps to 0 and the whole string is erased.
    defaultSource.erase(defaultSource.find_last_not_of('\n') + 1);

    const auto devices = PulseInputDevices().inputDevices();
    std::vector<std::string> uids;
    for (const auto& device : devices) {
        uids.push_back(device.uid);
        EXPECT_EQ(device.isDefault, device.uid == defaultSource) << device.uid;
        EXPECT_TRUE(device.isVirtual) << "a pipe source is no hardware";
        EXPECT_FALSE(device.name.empty());
    }
    // Comparing vectors also checks the order: devices must come in the order pactl lists the
    // sources.
    EXPECT_EQ(uids, expected);
    // Without this, a server with no inputs would pass by comparing two empty lists.
    EXPECT_FALSE(expected.empty());
}

TEST(PulseInputDevicesTest, ChosenInputThatIsNotConnectedFallsBackToTheDefault) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    testing::LogCapture log;
    testing::FifoWriter writer(server.fifo, 1000);
    auto mic = MicRecorder::makeSystem(
        {}, [] { return std::optional<std::string>("usb-gone"); }, nullptr);
    auto them = std::make_shared<ManualCaptureSource>(AudioChunk::Channel::them);
    auto engine = std::make_shared<CaptureEngine>(mic, them);
    mic->attach(engine);
    testing::EngineDrain drain(engine);
    drain.start();
    // Ten chunks with sound frames in the newest show a running stream, not just an opened one.
    // The empty check comes first because back() on an empty vector is undefined.
    const bool heard = drain.waitFor(
        [](const auto& me, const auto&) {
            return testing::framesIn(me.empty() ? AudioChunk{} : me.back()) > 0 && me.size() >= 10;
        },
        20s);
    drain.finish();

    EXPECT_TRUE(heard);
    EXPECT_EQ(log.count("mic: chosen input usb-gone is not connected, using the default"), 1);
    // Has to be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(mic->openedInputDevice().has_value());
    EXPECT_EQ(mic->openedInputDevice()->uid, "mic");
    // The writer feeds a 1000 tone into the server's pipe, so finding it again shows that the
    // samples came through the default input.
    EXPECT_NEAR(testing::dominantFrequency(testing::samplesOf(drain.me())), 1000, 10);
}

}  // namespace
}  // namespace ruzovired
