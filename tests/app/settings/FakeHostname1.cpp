#include "FakeHostname1.h"

#include "servers/dbus/PrivateSystemBus.h"

namespace ruzovired::testing {
namespace {

const QString kFakeHostnameService = QStringLiteral("org.freedesktop.hostname1");
const QString kFakeHostnamePath = QStringLiteral("/org/freedesktop/hostname1");

// Initialised with the program's statics, so the bus is installed ahead of main.
PrivateSystemBus& settingsSystemBus = PrivateSystemBus::install();

}  // namespace

const QString& settingsSystemBusAddress() {
    return settingsSystemBus.address();
}

// The object's address in the connection name keeps fakes that exist together on separate
// connections.
FakeHostname1::FakeHostname1(const QString& busAddress, QString prettyHostname)
    : bus_(QDBusConnection::connectToBus(
          busAddress, QStringLiteral("fake-hostname1-%1").arg(reinterpret_cast<quintptr>(this)))),
      pretty_(std::move(prettyHostname)) {
    // The object goes first, so a caller that finds the service name also finds the property.
    registered_ = bus_.registerObject(kFakeHostnamePath, this, QDBusConnection::ExportAllProperties) &&
                  bus_.registerService(kFakeHostnameService);
}

FakeHostname1::~FakeHostname1() {
    bus_.unregisterService(kFakeHostnameService);
    bus_.unregisterObject(kFakeHostnamePath);
    QDBusConnection::disconnectFromBus(bus_.name());
}

}  // namespace ruzovired::testing
