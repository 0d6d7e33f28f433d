#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

#include "support/FileDescriptor.h"

class QDBusPendingCallWatcher;

namespace ruzovired {

// The system's sleep and wake, through logind on the system bus: holds a "delay" sleep inhibitor
// from start, so that when logind announces sleep (PrepareForSleep true) the will-sleep callback
// runs to its end before the inhibitor is released and the machine may sleep; at wake
// (PrepareForSleep false) the did-wake callback runs and a new inhibitor is taken. Without logind
// the callbacks never run (logged once). Lives on the Qt main thread; the calls to logind never
// block it.
class LogindSleepInhibitor final : public QObject {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void()> willSleep;
        std::function<void()> didWake;
    };

    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";

    // On the given bus; the system bus by default.
    explicit LogindSleepInhibitor(Callbacks callbacks, QDBusConnection bus = QDBusConnection::systemBus(),
                                  QObject* parent = nullptr);
    ~LogindSleepInhibitor() override;

    // Subscribes to the sleep signal and asks for the first inhibitor.
    void start();

    // Whether an inhibitor is held now.
    bool holdsInhibitor() const { return inhibitor_.isOpen(); }

  private slots:
    void prepareForSleep(bool sleeping);

  private:
    void takeInhibitor();
    void inhibitorAnswered(QDBusPendingCallWatcher* call);

    Callbacks callbacks_;
    QDBusConnection bus_;
    FileDescriptor inhibitor_;
    bool asking_ = false;
    bool sleeping_ = false;
};

}  // namespace ruzovired
