#include "capture/encoding/PcmSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/capture/AudioTestSupport.h"

namespace ruzovired {
namespace {

using testing::monoFormat;

TEST(PcmSamplesTest, PeaksFollowTheChannelFormat) {
    const std::vector<std::int16_t> int16{100, -16384, 2000, -32768};
    const std::vector<float> floats{0.25F, -0.75F, 0.5F};
    const auto stereoInt16 = [] {
        auto format = monoFormat(false);
        format.channelCount = 2;
        format.bytesPerFrame = 4;
        return format;
    }();
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::optional<CaptureFormat> format;
        float peak;
    };
    const std::vector<Case> cases{
        {testing::bytesOf(int16), monoFormat(false), 1.0F},
        {testing::bytesOf(std::vector<std::int16_t>{100, -16384}), monoFormat(false), 0.5F},
        {testing::bytesOf(std::vector<std::int16_t>{1, -16384}), stereoInt16, 0.5F},  // every sample
        {testing::bytesOf(floats), monoFormat(true), 0.75F},
        {testing::bytesOf(floats), std::nullopt, 0.75F},  // no format: 32-bit floats
        {{0x00, 0x40}, monoFormat(true), 0.0F},           // no whole float
        {{0x00, 0x40}, monoFormat(false), 0.5F},          // one whole 16-bit sample
        {{}, monoFormat(false), 0.0F},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FLOAT_EQ(peakOfPCM(cases[i].bytes, cases[i].format), cases[i].peak) << "case " << i;
    }
}

}  // namespace
}  // namespace ruzovired
