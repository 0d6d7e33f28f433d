#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace ruzovired::testing {

class FakeStatusNotifierWatcher;

// The object a fake tray watcher puts on the bus: takes item registrations and says a host is
// there. Made, used and destroyed on the watcher's thread.
class FakeStatusNotifierWatcherEndpoint final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

  public:
    explicit FakeStatusNotifierWatcherEndpoint(FakeStatusNotifierWatcher& watcher) : watcher_(watcher) {}

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const;

  public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

  private:
    FakeStatusNotifierWatcher& watcher_;
};

}  // namespace ruzovired::testing
