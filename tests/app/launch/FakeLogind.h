#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <vector>

#include "servers/dbus/PrivateBus.h"
#include "support/FileDescriptor.h"

namespace ruzovired::testing {

// The address of the test program's own system bus: a private bus started before the first test and
// given to every test as DBUS_SYSTEM_BUS_ADDRESS (the bus library reads that variable once per
// process, so the bus must be in place before anything connects).
const QString& privateSystemBusAddress();

// Plays logind's manager on a bus: hands out sleep inhibitors as the write ends of pipes whose read
// ends it keeps, so it can tell which are still held, and announces sleep and wake on request.
class FakeLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public:
    explicit FakeLogind(const QString& busAddress);
    ~FakeLogind() override;

    bool isRegistered() const { return registered_; }
    // The arguments of every Inhibit call, in order.
    const std::vector<QStringList>& inhibitCalls() const { return calls_; }
    // How many inhibitors handed out are still held by someone.
    int heldInhibitors() const;
    void announce(bool sleeping) { emit PrepareForSleep(sleeping); }

  public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);

  signals:
    void PrepareForSleep(bool start);

  private:
    QDBusConnection bus_;
    bool registered_ = false;
    std::vector<QStringList> calls_;
    std::vector<FileDescriptor> readEnds_;
};

}  // namespace ruzovired::testing
