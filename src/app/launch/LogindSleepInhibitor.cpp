/*
 * Keeps one descriptor in step with logind's PrepareForSleep signal: asked for at start, closed
 * once the sleep callback returns, asked for again after wake. The Inhibit call is answered later,
 * so asking_ marks a call in flight and sleeping_ decides whether a late answer is still wanted.
 */
#include "launch/LogindSleepInhibitor.h"

#include <fcntl.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include "support/SystemLog.h"

namespace ruzovired {

LogindSleepInhibitor::LogindSleepInhibitor(Callbacks callbacks, QDBusConnection bus, QObject* parent)
    : QObject(parent), callbacks_(std::move(callbacks)), bus_(std::move(bus)) {}

LogindSleepInhibitor::~LogindSleepInhibitor() = default;

void LogindSleepInhibitor::start() {
    // Subscribing comes first, so no inhibitor is taken that nothing would release at sleep.
    if (!bus_.isConnected() ||
        !bus_.connect(service, path, interface, "PrepareForSleep", this, SLOT(prepareForSleep(bool)))) {
        SystemLog("diagnostics")
            .warning("sleep: logind is not reachable on the system bus; sleep and wake go unobserved");
        return;
    }
    takeInhibitor();
}

void LogindSleepInhibitor::takeInhibitor() {
    if (asking_ || inhibitor_.isOpen()) {
        return;
    }
    asking_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Inhibit");
    call << QStringLiteral("sleep") << QStringLiteral("Orvik")
         << QStringLiteral("Settling a pending recording stop before sleep") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &LogindSleepInhibitor::inhibitorAnswered);
}

void LogindSleepInhibitor::inhibitorAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    // Cleared before the early returns, so that the next wake can ask again after a failure.
    asking_ = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError() || !reply.value().isValid()) {
        SystemLog("diagnostics").warning("sleep: logind gave no sleep inhibitor");
        return;
    }
    // An answer that arrives while the machine is going to sleep is given back at once.
    if (sleeping_) {
        return;
    }
    // The reply owns its descriptor and closes it when it goes, so a duplicate is kept.
    inhibitor_ = FileDescriptor(fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
}

void LogindSleepInhibitor::prepareForSleep(bool sleeping) {
    sleeping_ = sleeping;
    if (sleeping) {
        if (callbacks_.willSleep) {
            callbacks_.willSleep();
        }
        inhibitor_ = FileDescriptor();
        return;
    }
    if (callbacks_.didWake) {
        callbacks_.didWake();
    }
    // If the call from before the sleep is still unanswered, this does nothing; its answer then
    // finds sleeping_ false and is kept.
    takeInhibitor();
}

}  // namespace ruzovired
