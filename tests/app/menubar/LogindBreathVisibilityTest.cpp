/*
 * Sends the desktop's lock, screen saver and sleep signals over a private bus and follows them to
 * the breathing timer. FakeDesktopSignals emits a signal, LogindBreathVisibilitySource turns it
 * into a hidden reason in BreathVisibility, and BreathDriver stops or restarts its timer on that
 * change. Delivery is asynchronous, so the test waits for the visibility to change before it reads
 * the timer. The fake is put on the bus before the source is built, so that it can answer when
 * asked for the session.
 */
#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

#include "common/EventLoopWait.h"
#include "menubar/BreathDriver.h"
#include "menubar/LogindBreathVisibilitySource.h"
#include "servers/dbus/PrivateBus.h"

namespace ruzovired::testing {

// Plays logind's manager on a private bus: every session asked for is "_31".
class FakeLogindManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public slots:
    // The path must equal logindTestSession, from which the session's signals are sent; with
    // another path the source would be following the wrong object.
    QDBusObjectPath GetSession(const QString&) {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"));
    }
};

namespace {

const QString logindTestSession = QStringLiteral("/org/freedesktop/login1/session/_31");

// logind and the screen saver on one private bus, sending their signals as the desktop would.
class FakeDesktopSignals {
  public:
    // Uses a named connection of its own, apart from the test's. The object is registered before
    // the service name, so it can answer as soon as the name appears on the bus.
    explicit FakeDesktopSignals(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"))) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager_,
                            QDBusConnection::ExportAllSlots);
        bus_.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    // Qt keeps named connections in a process-wide table, so the name has to be released
    // explicitly.
    ~FakeDesktopSignals() { QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind")); }

    // Queues the signal and returns without waiting for delivery, so callers must wait for its
    // effect.
    void send(const QString& path, const QString& interface, const QString& name,
              QList<QVariant> arguments = {}) {
        auto signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }
    void session(const QString& name) {
        send(logindTestSession, QStringLiteral("org.freedesktop.login1.Session"), name);
    }
    void lockedHint(bool locked) {
        // PropertiesChanged carries the interface, the changed values and the invalidated names.
        // The empty list has to be sent too, or the signature would not match.
        send(logindTestSession, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("PropertiesChanged"),
             {QStringLiteral("org.freedesktop.login1.Session"),
              QVariantMap{{QStringLiteral("LockedHint"), locked}}, QStringList{}});
    }
    void sleeping(bool value) {
        send(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {value});
    }
    void screenSaver(bool active) {
        send(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("ActiveChanged"), {active});
    }

  private:
    QDBusConnection bus_;
    FakeLogindManager manager_;
};

TEST(LogindBreathVisibility, TheDesktopsLockAndSleepSignalsPauseTheBreathing) {
    PrivateBus privateBus;
    FakeDesktopSignals desktop(privateBus.address());
    auto bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("breath-visibility-test"));
    BreathVisibility visibility;
    LogindBreathVisibilitySource source(visibility, bus, bus);
    BreathDriver driver(
        &visibility, [] { return std::chrono::system_clock::now(); },
        [] { return BreathDriver::everyFramePerSecond; });
    driver.setBreathingState(MenuBarState::recording);
    using Reason = BreathVisibility::HiddenReason;

    // The source follows the session once logind has named it.
    ASSERT_TRUE(waitUntil([&] {
        // Sent again on each round, because a signal that goes out before the source has
        // subscribed is lost. Repeating it does no harm, since a reason that is already set stays
        // set.
        desktop.session(QStringLiteral("Lock"));
        QCoreApplication::processEvents();
        return !visibility.isSeen();
    }));
    EXPECT_FALSE(driver.timerRunning());
    desktop.session(QStringLiteral("Unlock"));
    EXPECT_TRUE(waitUntil([&] { return visibility.isSeen(); }));
    EXPECT_TRUE(driver.timerRunning());

    struct Case {
        const char* name;
        std::function<void(bool)> send;
        Reason reason;
    };
    const std::vector<Case> cases{
        {"LockedHint", [&](bool on) { desktop.lockedHint(on); }, Reason::screenLocked},
        {"the screen saver", [&](bool on) { desktop.screenSaver(on); }, Reason::screenLocked},
        {"PrepareForSleep", [&](bool on) { desktop.sleeping(on); }, Reason::displayAsleep},
    };
    for (const auto& c : cases) {
        c.send(true);
        // Comparing the whole set checks both that the signal maps to the right reason and that
        // nothing is left over from the case before.
        EXPECT_TRUE(waitUntil([&] { return visibility.hiddenReasons() == std::set<Reason>{c.reason}; }))
            << c.name;
        EXPECT_FALSE(driver.timerRunning()) << c.name;
        c.send(false);
        EXPECT_TRUE(waitUntil([&] { return visibility.isSeen(); })) << c.name;
        EXPECT_TRUE(driver.timerRunning()) << c.name;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("breath-visibility-test"));
}

}  // namespace
}  // namespace ruzovired::testing

#include "LogindBreathVisibilityTest.moc"
