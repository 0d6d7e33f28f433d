#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ruzovired::testing {

class FakeNotificationsEndpoint;

// Plays a desktop notification server (org.freedesktop.Notifications) on a bus, on a thread of its
// own so that tests may block on calls it answers. Records every Notify (with its hints) and
// CloseNotification; its capabilities are set by the test; it answers with ActionInvoked and
// NotificationClosed when the test says so. It can start late, stop, and start again under a new
// unique name. Thread-safe.
class FakeNotificationServer {
  public:
    struct Notified {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        // The id the server answered with.
        uint id = 0;
    };

    explicit FakeNotificationServer(QString busAddress, bool startNow = true);
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    // Takes the name on a new connection (a new unique name); false when the name was not granted.
    bool start();
    // Leaves the bus: its notices are gone with it.
    void stop();
    bool isRunning() const;
    QString uniqueName() const;

    void setCapabilities(QStringList capabilities);
    std::vector<Notified> notified() const;
    std::vector<uint> closed() const;
    // The last Notify; a default record when none came.
    Notified lastNotified() const;

    void invokeAction(uint id, const QString& actionKey);
    void announceClosed(uint id, uint reason = 2);

    // The endpoint's side: records a Notify and answers its id; records a close.
    uint record(Notified notified);
    void recordClose(uint id);
    QStringList capabilities() const;

  private:
    // Runs the task on the server's thread and waits for it.
    void onServerThread(const std::function<void()>& task);

    QString address_;
    QThread thread_;
    std::unique_ptr<QObject> anchor_;
    std::unique_ptr<FakeNotificationsEndpoint> endpoint_;
    QString connectionName_;
    int generation_ = 0;
    mutable std::mutex mutex_;
    QString uniqueName_;
    QStringList capabilities_{QStringLiteral("actions"), QStringLiteral("body")};
    std::vector<Notified> notified_;
    std::vector<uint> closed_;
    uint nextId_ = 1;
};

// A client on the same bus that sends answers as if it were the notification server.
class ForgingNotificationClient {
  public:
    explicit ForgingNotificationClient(const QString& busAddress);
    ~ForgingNotificationClient();

    // Sends the signal and waits until the bus has passed on everything sent before.
    void forgeActionInvoked(uint id, const QString& actionKey);
    void forgeClosed(uint id);

  private:
    void sendAndSettle(const QString& signal, const QList<QVariant>& arguments);

    QString name_;
    QDBusConnection bus_;
};

}  // namespace ruzovired::testing
