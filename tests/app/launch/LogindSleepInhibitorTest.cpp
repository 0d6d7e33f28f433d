#include "launch/LogindSleepInhibitor.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeLogind.h"
#include "LaunchTestSupport.h"
#include "common/LogCapture.h"

namespace ruzovired {
namespace {

int clientCount = 0;

// The system bus is the test program's private one, given as DBUS_SYSTEM_BUS_ADDRESS.
class LogindSleepInhibitorOnPrivateBus : public ::testing::Test {
  protected:
    LogindSleepInhibitorOnPrivateBus() { testing::launchTestApplication(); }
    ~LogindSleepInhibitorOnPrivateBus() override {
        inhibitor.reset();
        QDBusConnection::disconnectFromBus(clientName);
    }

    void startInhibitor() {
        // A connection of its own to the system bus, so this test's bus is the one it reads.
        inhibitor = std::make_unique<LogindSleepInhibitor>(
            LogindSleepInhibitor::Callbacks{[this] {
                                                ++willSleeps;
                                                heldDuringWillSleep = logind->heldInhibitors();
                                            },
                                            [this] { ++didWakes; }},
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, clientName));
        inhibitor->start();
    }

    std::unique_ptr<testing::FakeLogind> logind =
        std::make_unique<testing::FakeLogind>(testing::privateSystemBusAddress());
    // A name of its own per test: a bus connection's name is not reused once it was closed.
    QString clientName = QStringLiteral("sleep-inhibitor-test-%1").arg(++clientCount);
    std::unique_ptr<LogindSleepInhibitor> inhibitor;
    int willSleeps = 0;
    int didWakes = 0;
    int heldDuringWillSleep = -1;
};

TEST_F(LogindSleepInhibitorOnPrivateBus, holdsADelayInhibitorFromTheStart) {
    ASSERT_TRUE(logind->isRegistered());
    startInhibitor();
    ASSERT_TRUE(
        testing::turnLoopUntil([&] { return inhibitor->holdsInhibitor() && logind->heldInhibitors() == 1; }));
    ASSERT_EQ(logind->inhibitCalls().size(), 1U);
    const auto& call = logind->inhibitCalls().front();
    EXPECT_EQ(call.at(0), "sleep");
    EXPECT_EQ(call.at(3), "delay");
}

TEST_F(LogindSleepInhibitorOnPrivateBus, sleepRunsTheWillSleepStepBeforeLettingGoAndWakeTakesANewInhibitor) {
    startInhibitor();
    ASSERT_TRUE(testing::turnLoopUntil([&] { return logind->heldInhibitors() == 1; }));

    logind->announce(true);
    ASSERT_TRUE(testing::turnLoopUntil([&] { return willSleeps == 1 && logind->heldInhibitors() == 0; }));
    EXPECT_EQ(heldDuringWillSleep, 1) << "the machine must not sleep before the will-sleep step ends";
    EXPECT_EQ(didWakes, 0);
    EXPECT_FALSE(inhibitor->holdsInhibitor());

    logind->announce(false);
    // logind holds the new inhibitor as soon as it answers; the client holds it once the answer
    // has come back to it.
    ASSERT_TRUE(testing::turnLoopUntil(
        [&] { return didWakes == 1 && logind->heldInhibitors() == 1 && inhibitor->holdsInhibitor(); }));
    EXPECT_EQ(willSleeps, 1);
    EXPECT_EQ(logind->inhibitCalls().size(), 2U);
}

TEST_F(LogindSleepInhibitorOnPrivateBus, withoutLogindNothingIsHeldAndTheLaunchGoesOn) {
    testing::LogCapture logs;
    logind.reset();
    startInhibitor();
    ASSERT_TRUE(
        testing::turnLoopUntil([&] { return logs.contains("sleep: logind gave no sleep inhibitor"); }));
    EXPECT_FALSE(inhibitor->holdsInhibitor());
}

}  // namespace
}  // namespace ruzovired
