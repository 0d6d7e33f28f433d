/*
 * Subscribes to desktop signals on two buses and turns them into two reasons for hiding, set or
 * cleared on a visibility object owned elsewhere. Sleep and screen saver signals are subscribed at
 * once, the session's own only after logind has answered with the session's object path. Several
 * signals end in the same pair of slots, so the latest one to arrive decides `screenLocked`.
 */
#include "menubar/LogindBreathVisibilitySource.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace ruzovired {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace

LogindBreathVisibilitySource::LogindBreathVisibilitySource(BreathVisibility& visibility,
                                                           const QDBusConnection& systemBus,
                                                           const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent), visibility_(&visibility), systemBus_(systemBus) {
    systemBus_.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
    // The copy is there because `connect` is not const; copies refer to the same bus connection,
    // so the subscription outlives this temporary. The empty service name accepts the signal from
    // whichever program sends it.
    QDBusConnection(sessionBus)
        .connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                 QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                 SLOT(screenSaverActiveChanged(bool)));
    auto call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                               QStringLiteral("GetSession"));
    // logind resolves "auto" to the caller's session, so no session id has to be found first.
    call << QStringLiteral("auto");
    // The watcher is a child of this object: if the object goes before the reply, the watcher goes
    // too and the handler never runs. An error reply just leaves the session unfollowed.
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (!reply.isError())
            followSession(reply.value().path());
        finished->deleteLater();
    });
}

void LogindBreathVisibilitySource::followSession(const QString& path) {
    systemBus_.connect(logindService, path, logindSession, QStringLiteral("Lock"), this, SLOT(locked()));
    systemBus_.connect(logindService, path, logindSession, QStringLiteral("Unlock"), this, SLOT(unlocked()));
    systemBus_.connect(logindService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(sessionPropertiesChanged(QDBusMessage)));
}

void LogindBreathVisibilitySource::locked() {
    if (visibility_)
        visibility_->set(BreathVisibility::HiddenReason::screenLocked);
}

void LogindBreathVisibilitySource::unlocked() {
    if (visibility_)
        visibility_->clear(BreathVisibility::HiddenReason::screenLocked);
}

void LogindBreathVisibilitySource::sessionPropertiesChanged(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // The signal carries the interface name first and the changed values second; other interfaces
    // on the same path send it too.
    if (arguments.size() < 2 || arguments.at(0).toString() != logindSession)
        return;
    const auto changed = qdbus_cast<QVariantMap>(arguments.at(1));
    const auto hint = changed.find(QStringLiteral("LockedHint"));
    // A change of some other session property says nothing about the lock, so the present state
    // stays.
    if (hint == changed.end())
        return;
    hint->toBool() ? locked() : unlocked();
}

void LogindBreathVisibilitySource::prepareForSleep(bool sleeping) {
    if (!visibility_)
        return;
    if (sleeping)
        visibility_->set(BreathVisibility::HiddenReason::displayAsleep);
    else
        visibility_->clear(BreathVisibility::HiddenReason::displayAsleep);
}

void LogindBreathVisibilitySource::screenSaverActiveChanged(bool active) {
    active ? locked() : unlocked();
}

}  // namespace ruzovired
