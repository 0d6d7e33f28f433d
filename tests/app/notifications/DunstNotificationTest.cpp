/*
 * Runs the notification placer against a real dunst process instead of the test's own server. A
 * helper starts Xvfb, reads the display number it picked, and starts dunst on that display and the
 * test's private bus. The test then waits until the placer sees a server, places the same notice
 * twice and withdraws it. It is skipped where the programs are missing, unless the environment
 * requires them.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdlib>
#include <memory>
#include <string>

#include "NotificationTestBus.h"
#include "notifications/notes/NotesReadyNotification.h"

namespace ruzovired {
namespace {

using testing::eventually;

// A real notification server: dunst on a virtual X display, on the test's private bus.
class DunstOnXvfb {
  public:
    explicit DunstOnXvfb(const QString& busAddress) {
        // With -displayfd 1 Xvfb picks a free display itself and writes its number to standard
        // output once it is ready, so parallel runs do not compete for a fixed number.
        xvfb_.start(QStringLiteral("Xvfb"),
                    {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!xvfb_.waitForStarted(-1))
            return;
        // The number counts only once its whole line has arrived. If Xvfb exits first, the wait
        // fails, the constructor returns and started_ stays false.
        while (!xvfb_.canReadLine()) {
            if (!xvfb_.waitForReadyRead(-1))
                return;
        }
        const auto display = QStringLiteral(":") + QString::fromUtf8(xvfb_.readLine()).trimmed();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        // Left in place, this could make dunst draw on the developer's Wayland session instead of
        // the virtual display.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        dunst_.setProcessEnvironment(environment);
        dunst_.start(QStringLiteral("dunst"), {});
        started_ = dunst_.waitForStarted(-1);
    }

    ~DunstOnXvfb() {
        // dunst is a client of Xvfb, so it goes first. Each process gets ten seconds to end on
        // request before it is killed.
        for (auto* process : {&dunst_, &xvfb_}) {
            process->terminate();
            if (!process->waitForFinished(10'000)) {
                process->kill();
                process->waitForFinished(10'000);
            }
        }
    }

    bool started() const { return started_; }

  private:
    QProcess xvfb_;
    QProcess dunst_;
    bool started_ = false;
};

TEST(DunstNotificationServer, ANoticeIsShownReplacedAndWithdrawnByARealServer) {
    // The variable needs only to be set, even to an empty value, to turn a missing program from a
    // skip into a failure.
    const bool required = std::getenv("ORVIK_REQUIRE_KEYRING") != nullptr;
    if (QStandardPaths::findExecutable("dunst").isEmpty() ||
        QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        if (required)
            FAIL() << "dunst and Xvfb are needed (scripts/setup installs them)";
        GTEST_SKIP() << "dunst or Xvfb is not installed";
    }
    // Passing false keeps the test's own server from starting, which leaves the notification
    // service's bus name free for dunst.
    testing::NotificationTestBus test(false);
    DunstOnXvfb dunst(test.bus.address());
    ASSERT_TRUE(dunst.started());
    auto placer = test.placer(true);
    // A started process may not have taken its bus name yet, so the first placement has to wait
    // for this.
    ASSERT_TRUE(eventually([&] { return placer->serverReachable(); }));

    const NotesReadyNotification notes{"m-9", "Notes ready", "<b>Acme & Co</b> is written up",
                                       "/meetings/m-9"};
    EXPECT_EQ(placer->placeNotesReady(notes), NotesReadyPlacement::placed);
    ASSERT_TRUE(test.triggers->fire(notes.identifier()));
    ASSERT_TRUE(eventually([&] { return placer->delivered() == std::set<std::string>{notes.identifier()}; }));
    // The second placement carries the same identifier, so the delivered set must still hold one
    // entry after its trigger fires.
    EXPECT_EQ(placer->placeNotesReady(notes), NotesReadyPlacement::placed);
    ASSERT_TRUE(test.triggers->fire(notes.identifier()));
    EXPECT_EQ(placer->delivered(), std::set<std::string>{notes.identifier()});

    placer->withdrawNotesReady();
    EXPECT_TRUE(placer->delivered().empty());
}

}  // namespace
}  // namespace ruzovired
