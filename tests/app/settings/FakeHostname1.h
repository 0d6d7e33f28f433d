#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace ruzovired::testing {

// The address of this test program's own system bus: a private bus started before the first test
// and given to every test as DBUS_SYSTEM_BUS_ADDRESS (the bus library reads that variable once per
// process, so the bus is in place before anything connects).
const QString& settingsSystemBusAddress();

// Plays systemd-hostnamed on a bus: its one property the application reads, PrettyHostname, as
// the test sets it. Served on the thread that made it, so callers must ask from another thread.
class FakeHostname1 final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)

  public:
    FakeHostname1(const QString& busAddress, QString prettyHostname);
    ~FakeHostname1() override;

    bool isRegistered() const { return registered_; }
    QString prettyHostname() const { return pretty_; }

  private:
    QDBusConnection bus_;
    QString pretty_;
    bool registered_ = false;
};

}  // namespace ruzovired::testing
