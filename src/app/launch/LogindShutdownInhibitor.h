#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "support/FileDescriptor.h"

class QDBusPendingCallWatcher;

namespace ruzovired {

// Keeps the machine from shutting down or rebooting while this process finishes something it must
// not leave half done: `hold` asks logind, on the system bus, for a "block" shutdown inhibitor
// giving the reason, and the inhibitor is held until the object goes. Without logind nothing is
// held (logged). Lives on the Qt main thread; the call to logind never blocks it.
class LogindShutdownInhibitor final : public QObject {
    Q_OBJECT

  public:
    // On the given bus; the system bus by default.
    explicit LogindShutdownInhibitor(QDBusConnection bus = QDBusConnection::systemBus(),
                                     QObject* parent = nullptr);
    ~LogindShutdownInhibitor() override;

    // Asks once; a second call while one is asked for or held does nothing.
    void hold(const QString& why);
    bool holdsInhibitor() const { return inhibitor_.isOpen(); }

  private:
    void answered(QDBusPendingCallWatcher* call);

    QDBusConnection bus_;
    FileDescriptor inhibitor_;
    bool asked_ = false;
};

}  // namespace ruzovired
