// Which applications use audio, read from a real sound server.

#include "capture/pulse/PulseProcessActivity.h"

#include <gtest/gtest.h>

#include "capture/SystemAudioTap.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "support/BundleIdentifier.h"

namespace ruzovired {
namespace {

TEST(PulseProcessActivityTest, RunningStreamsAreSeenByTheirApplication) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    testing::TempDir temp;
    const auto tone = testing::toneFile(temp.path(), 440, 30);
    auto tap = SystemAudioTap::makeSystem();
    tap->start();
    testing::ChildProcess player({"paplay", "--device=call_out", tone.string()});
    testing::ChildProcess recorder({"parecord", "--device=mic", (temp / "plain.wav").string()});
    testing::ChildProcess caller({"parecord", "--device=mic", (temp / "caller.wav").string()},
                                 {{"PULSE_PROP", "application.id=org.example.caller"}});

    PulseProcessActivity activity;
    std::set<std::string> input;
    std::set<std::string> output;
    const bool seen = testing::pollUntil([&] {
        input = activity.activeInputBundleIDs();
        output = activity.activeOutputBundleIDs();
        // parecord and paplay are both the program pacat, which is their process binary.
        return input.count("pacat") == 1 && input.count("org.example.caller") == 1 &&
               output.count("pacat") == 1;
    });
    tap->stop();

    EXPECT_TRUE(seen) << "input " << input.size() << ", output " << output.size();
    EXPECT_EQ(input.count(std::string(kBundleIdentifier)), 0U) << "recording a monitor is not input";
    EXPECT_EQ(output.count("org.example.caller"), 0U) << "a recorder is no output";
}

TEST(PulseProcessActivityTest, NothingRecordingIsAnEmptyAnswerNotAFailedRead) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);

    PulseProcessActivity activity;
    const auto input = activity.readActiveInputBundleIDs();

    ASSERT_TRUE(input.has_value());
    EXPECT_TRUE(input->empty()) << input->size() << " inputs, first " << *input->begin();
}

}  // namespace
}  // namespace ruzovired
