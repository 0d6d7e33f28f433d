#pragma once

#include <QProcess>
#include <QString>

#include "common/TempDir.h"

namespace ruzovired::testing {

// A private message bus of the test's own, started with dbus-daemon and stopped by its process. Any
// connection may own any name; no service can be started by the bus unless its folder of service
// files is given.
class PrivateBus {
  public:
    explicit PrivateBus(const QString& serviceFolder = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

  private:
    TempDir folder_;
    QProcess daemon_;
    QString address_;
};

}  // namespace ruzovired::testing
