/*
 * Receives the notification calls arriving over D-Bus and passes them to the owning server, which
 * keeps the records, ids and capabilities; the endpoint adds no state of its own here.
 */
#include "servers/dbus/FakeNotificationsEndpoint.h"

#include "servers/dbus/FakeNotificationServer.h"

namespace ruzovired::testing {

uint FakeNotificationsEndpoint::Notify(const QString& appName, uint replacesId, const QString& icon,
                                       const QString& summary, const QString& body,
                                       const QStringList& actions, const QVariantMap& hints, int timeout) {
    // The trailing 0 is a placeholder id; record() assigns the real one, which becomes the reply.
    return server_.record(FakeNotificationServer::Notified{appName, replacesId, icon, summary, body, actions,
                                                           hints, timeout, 0});
}

void FakeNotificationsEndpoint::CloseNotification(uint id) {
    server_.recordClose(id);
}

QStringList FakeNotificationsEndpoint::GetCapabilities() {
    return server_.capabilities();
}

// Qt sends the return value first and then the reference parameters, so the reply holds four
// strings: name, vendor, version and specification version.
QString FakeNotificationsEndpoint::GetServerInformation(QString& vendor, QString& version,
                                                        QString& specVersion) {
    vendor = QStringLiteral("Orvik tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

}  // namespace ruzovired::testing
