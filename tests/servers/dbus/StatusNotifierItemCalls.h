#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>

namespace ruzovired::testing {

// The status item's object and interface, as a StatusNotifierItem tray addresses them.
inline const QString statusNotifierItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString statusNotifierItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A click on the item, as the tray sends it: without waiting, so that this thread's loop answers.
inline void activateStatusNotifierItem(const QString& service) {
    auto activate = QDBusMessage::createMethodCall(service, statusNotifierItemPath,
                                                   statusNotifierItemInterface, QStringLiteral("Activate"));
    activate << 10 << 10;
    QDBusConnection::sessionBus().asyncCall(activate);
}

}  // namespace ruzovired::testing
