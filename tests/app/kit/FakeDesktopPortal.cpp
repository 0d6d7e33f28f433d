/*
 * Starts a dbus-daemon, registers itself on it as the desktop portal and answers settings reads
 * from a map the test fills. The portal and the application side use two separately named
 * connections to the same address, so calls and signals really cross the bus. The values may be
 * set at any time, but the connections only work once the constructor has read the daemon's
 * address.
 */
#include "FakeDesktopPortal.h"

#include <QtDBus/QDBusConnectionInterface>

namespace ruzovired::testing {
namespace {

const QString kFakePortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kFakePortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString fakePortalName(const QString& nameSpace, const QString& key) {
    // The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
    // share one entry.
    return nameSpace + QLatin1Char('\n') + key;
}

QDBusConnection fakePortalSide(const QString& address) {
    // Qt hands back the existing connection when the name is already in use, so later calls send
    // from the connection that owns the service name.
    return QDBusConnection::connectToBus(address, QStringLiteral("fake-portal-side"));
}

}  // namespace

FakeDesktopPortal::FakeDesktopPortal(bool readOne) : readOne_(readOne) {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(-1)) {
        return;
    }
    // The daemon prints its address as one line; the loop also ends when waiting fails, so a
    // daemon that dies early does not hang the test.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(-1)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    auto portal = fakePortalSide(address_);
    started_ = portal.isConnected() && portal.registerService(kFakePortalService) &&
               portal.registerObject(kFakePortalPath, this, QDBusConnection::ExportAllSlots);
}

FakeDesktopPortal::~FakeDesktopPortal() {
    // Connections are kept by name for the whole process: left in place, the next portal would be
    // given one to this daemon's bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal-side"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal-client"));
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5'000);
    }
}

QDBusConnection FakeDesktopPortal::clientBus() const {
    return QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal-client"));
}

void FakeDesktopPortal::setValue(const QString& nameSpace, const QString& key, const QVariant& value) {
    values_.insert(fakePortalName(nameSpace, key), value);
}

void FakeDesktopPortal::changeValue(const QString& nameSpace, const QString& key, const QVariant& value) {
    // Stored before it is announced, so a reader that answers the signal with a new read gets the
    // new value.
    setValue(nameSpace, key, value);
    auto signal = QDBusMessage::createSignal(
        kFakePortalPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    // SettingChanged carries its value as a D-Bus variant; without the wrapper the argument would
    // go out as a bare integer or boolean.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    fakePortalSide(address_).send(signal);
}

QDBusVariant FakeDesktopPortal::ReadOne(const QString& nameSpace, const QString& key) {
    const auto name = fakePortalName(nameSpace, key);
    if (!readOne_) {
        // The error is sent here and the empty return value is not used as a reply. This check
        // comes before the lookup, so an older portal refuses the call even for a key it holds.
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne here"));
        return {};
    }
    if (!values_.contains(name)) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
        return {};
    }
    return QDBusVariant(values_.value(name));
}

QDBusVariant FakeDesktopPortal::Read(const QString& nameSpace, const QString& key) {
    const auto name = fakePortalName(nameSpace, key);
    if (!values_.contains(name)) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
        return {};
    }
    // The older call wraps the value in one more variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(values_.value(name))));
}

}  // namespace ruzovired::testing
