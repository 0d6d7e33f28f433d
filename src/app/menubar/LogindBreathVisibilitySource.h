#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include "menubar/BreathVisibility.h"

namespace ruzovired {

// Feeds the breathing's visibility from the desktop: `screenLocked` from logind's session
// `Lock`/`Unlock` and `LockedHint` and the ScreenSaver's `ActiveChanged`; `displayAsleep` while
// logind's `PrepareForSleep` says the system sleeps. A bus without these services leaves the icon
// seen. Replies and signals arrive on the main loop. Main thread only.
class LogindBreathVisibilitySource : public QObject {
    Q_OBJECT

  public:
    LogindBreathVisibilitySource(BreathVisibility& visibility, const QDBusConnection& systemBus,
                                 const QDBusConnection& sessionBus, QObject* parent = nullptr);

  private slots:
    void locked();
    void unlocked();
    void sessionPropertiesChanged(const QDBusMessage& message);
    void prepareForSleep(bool sleeping);
    void screenSaverActiveChanged(bool active);

  private:
    void followSession(const QString& path);

    QPointer<BreathVisibility> visibility_;
    QDBusConnection systemBus_;
};

}  // namespace ruzovired
