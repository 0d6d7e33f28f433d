/*
 * Checks that the device name is the pretty name served by hostnamed on the system bus, and the
 * kernel's host name when the pretty name is blank or nobody serves it. A fake hostnamed lives on
 * the test's thread, so each blocking read goes to a worker while this thread keeps its event loop
 * running.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>

#include "FakeHostname1.h"
#include "common/EventLoopWait.h"
#include "model/HostDeviceName.h"
#include "settings/panes/AccountInfo.h"

namespace ruzovired {
namespace {

// The array starts zeroed and gethostname may fill at most 255 of its 256 bytes, so the result is
// terminated even if a long name is cut.
std::string kernelHostNameForTest() {
    std::array<char, 256> name{};
    EXPECT_EQ(gethostname(name.data(), name.size() - 1), 0);
    return name.data();
}

// Asks on a worker, as the blocking read must not hold the thread that serves the fake.
template <typename Result>
Result askOffTheMainThread(std::function<Result()> ask) {
    // The async policy forces a real thread. A deferred task would never become ready in the wait
    // below.
    auto answer = std::async(std::launch::async, std::move(ask));
    EXPECT_TRUE(testing::waitUntil(
        [&answer] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST(HostDeviceNameOnTheSystemBus, thePrettyNameOfHostnamedWinsUnlessBlankOrAbsent) {
    ASSERT_FALSE(kernelHostNameForTest().empty());
    struct Case {
        const char* name;
        std::optional<QString> pretty;
        std::string expected;
    };
    // The first expected value spells the apostrophe as UTF-8 bytes, which also checks the
    // conversion from QString.
    const Case cases[] = {
        {"a pretty name", QStringLiteral("Ada\u2019s laptop"), "Ada\xe2\x80\x99s laptop"},
        {"a blank pretty name", QStringLiteral("  "), kernelHostNameForTest()},
        {"no hostnamed on the bus", std::nullopt, kernelHostNameForTest()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass, so no fake from an earlier case is left when the last one runs.
        std::unique_ptr<testing::FakeHostname1> hostnamed;
        if (c.pretty) {
            hostnamed =
                std::make_unique<testing::FakeHostname1>(testing::settingsSystemBusAddress(), *c.pretty);
            ASSERT_TRUE(hostnamed->isRegistered());
        }
        EXPECT_EQ(askOffTheMainThread<std::optional<std::string>>([] { return HostDeviceName::read(); }),
                  c.expected);
        EXPECT_EQ(askOffTheMainThread<std::string>([] { return AccountInfo::thisDeviceName(); }), c.expected);
    }
}

}  // namespace
}  // namespace ruzovired
