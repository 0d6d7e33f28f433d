/*
 * Checks the shutdown inhibitor against a played logind on a private system bus, and against a bus
 * that cannot be reached. Calls to logind are answered through the event loop, so the first test
 * turns the loop until both sides agree on what is held.
 */
#include "launch/LogindShutdownInhibitor.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeLogind.h"
#include "LaunchTestSupport.h"
#include "common/LogCapture.h"

namespace ruzovired {
namespace {

// The system bus is the test program's private one, given as DBUS_SYSTEM_BUS_ADDRESS; each test
// connects under a name of its own, as a closed connection's name is not reused.
TEST(LogindShutdownInhibitor, blocksAShutdownWithItsReasonUntilItGoesAndAsksOnlyOnce) {
    testing::launchTestApplication();
    testing::FakeLogind logind(testing::privateSystemBusAddress());
    ASSERT_TRUE(logind.isRegistered());
    const QString connection = QStringLiteral("shutdown-inhibitor-test");
    {
        LogindShutdownInhibitor inhibitor(
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, connection));
        inhibitor.hold(QStringLiteral("Finishing a move"));
        // The repeated hold must not reach logind: the list of calls below has exactly one entry.
        inhibitor.hold(QStringLiteral("Finishing a move"));
        ASSERT_TRUE(testing::turnLoopUntil(
            [&] { return inhibitor.holdsInhibitor() && logind.heldInhibitors() == 1; }));
        EXPECT_EQ(logind.inhibitCalls(),
                  (std::vector<QStringList>{{"shutdown", "Orvik", "Finishing a move", "block"}}));
    }
    // The inhibitor has gone out of scope by now, so its named connection can be closed. Logind
    // learns of the release through the bus, hence the wait.
    QDBusConnection::disconnectFromBus(connection);
    EXPECT_TRUE(testing::turnLoopUntil([&] { return logind.heldInhibitors() == 0; }));
}

TEST(LogindShutdownInhibitor, withoutABusNothingIsHeldAndTheLogSaysSo) {
    testing::launchTestApplication();
    testing::LogCapture logs;
    LogindShutdownInhibitor inhibitor(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("shutdown-inhibitor-nobus")));
    inhibitor.hold(QStringLiteral("Finishing a move"));
    // Checked without turning the loop: with no bus, the failure is known when `hold` returns.
    EXPECT_FALSE(inhibitor.holdsInhibitor());
    EXPECT_TRUE(logs.contains("nothing holds it off"));
    QDBusConnection::disconnectFromBus(QStringLiteral("shutdown-inhibitor-nobus"));
}

}  // namespace
}  // namespace ruzovired
