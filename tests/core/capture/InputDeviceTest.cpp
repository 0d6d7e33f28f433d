/*
 * Checks how a preferred device uid is matched against the connected devices, and that the fake
 * device list used by other tests returns what it was last given. Resolving never substitutes
 * another device; it yields nothing instead.
 */
#include "capture/InputDevice.h"

#include <gtest/gtest.h>

#include "capture/doubles/FakeInputDevices.h"

namespace ruzovired {
namespace {

const InputDevice kDefault{1, "builtin", "Built-in", true, false};
const InputDevice kUsb{2, "usb-mic", "USB Mic", false, false};
// Shares its uid with kUsb but has another id, so the twins case can tell which of the two was
// returned: the first in the list.
const InputDevice kUsbTwin{3, "usb-mic", "USB Mic (2)", false, true};

struct ResolveCase {
    const char* name;
    std::optional<std::string> preferred;
    std::vector<InputDevice> among;
    std::optional<InputDevice> expected;
};

class InputDeviceResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(InputDeviceResolve, FindsOnlyAnExactlyMatchingConnectedDevice) {
    EXPECT_EQ(InputDevice::resolve(GetParam().preferred, GetParam().among), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputDeviceResolve,
    ::testing::Values(ResolveCase{"NoPreferenceNeverFallsBack", std::nullopt, {kDefault, kUsb}, std::nullopt},
                      ResolveCase{"Connected", "usb-mic", {kDefault, kUsb}, kUsb},
                      ResolveCase{"NotConnected", "gone", {kDefault, kUsb}, std::nullopt},
                      ResolveCase{"LetterCaseDiffers", "USB-MIC", {kDefault, kUsb}, std::nullopt},
                      ResolveCase{"EmptyList", "usb-mic", {}, std::nullopt},
                      ResolveCase{"FirstOfTwins", "usb-mic", {kDefault, kUsb, kUsbTwin}, kUsb}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FakeInputDevicesTest, ReturnsTheCurrentList) {
    FakeInputDevices devices({kDefault});
    EXPECT_EQ(devices.inputDevices(), std::vector{kDefault});
    devices.setDevices({kUsb, kUsbTwin});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(devices.inputDevices(), (std::vector{kUsb, kUsbTwin}));
}

}  // namespace
}  // namespace ruzovired
