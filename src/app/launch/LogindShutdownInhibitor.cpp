/*
 * Takes the shutdown inhibitor in two halves: one sends the Inhibit call and returns, the other
 * runs when the answer arrives and stores the descriptor. Logind keeps the lock while a copy of
 * that descriptor is open, so closing the stored one lets it go.
 */
#include "launch/LogindShutdownInhibitor.h"

#include <fcntl.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include "launch/LogindSleepInhibitor.h"
#include "support/SystemLog.h"

namespace ruzovired {

LogindShutdownInhibitor::LogindShutdownInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

LogindShutdownInhibitor::~LogindShutdownInhibitor() = default;

void LogindShutdownInhibitor::hold(const QString& why) {
    if (asked_)
        return;
    // Set before the bus is tested and never cleared, so a failed attempt is not repeated by a
    // later `hold`.
    asked_ = true;
    if (!bus_.isConnected()) {
        SystemLog("diagnostics")
            .warning("shutdown: logind is not reachable on the system bus; nothing holds it off");
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(LogindSleepInhibitor::service, LogindSleepInhibitor::path,
                                       LogindSleepInhibitor::interface, "Inhibit");
    call << QStringLiteral("shutdown") << QStringLiteral("Orvik") << why << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &LogindShutdownInhibitor::answered);
}

void LogindShutdownInhibitor::answered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError() || !reply.value().isValid()) {
        SystemLog("diagnostics").warning("shutdown: logind gave no shutdown inhibitor");
        return;
    }
    // The reply closes its own descriptor when it goes, so a duplicate is kept; close-on-exec
    // stops a child program from holding the lock too.
    inhibitor_ = FileDescriptor(fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace ruzovired
