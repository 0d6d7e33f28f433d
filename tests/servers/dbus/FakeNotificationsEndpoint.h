#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ruzovired::testing {

class FakeNotificationServer;

// The object a fake notification server puts on the bus: answers the calls through its server and
// emits the server's answers. Made, used and destroyed on the server's thread.
class FakeNotificationsEndpoint final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    explicit FakeNotificationsEndpoint(FakeNotificationServer& server) : server_(server) {}

    void invokeAction(uint id, const QString& actionKey) { emit ActionInvoked(id, actionKey); }
    void announceClosed(uint id, uint reason) { emit NotificationClosed(id, reason); }

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

  signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

  private:
    FakeNotificationServer& server_;
};

}  // namespace ruzovired::testing
