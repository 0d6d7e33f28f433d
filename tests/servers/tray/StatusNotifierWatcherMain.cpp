// orvik-status-notifier-watcher: the tray watcher of a desktop whose panel shows StatusNotifierItems
// (org.kde.StatusNotifierWatcher), on the session bus of DBUS_SESSION_BUS_ADDRESS, for end-to-end
// runs on a private session. It says a tray host is there and keeps every item that registers; a
// panel's clicks are then calls on the items themselves. Once it owns its name it prints one line,
// "orvik-status-notifier-watcher: ready", on standard output. Ends on SIGTERM or SIGINT with status
// 0; without a session bus, or when the name is taken, it ends with status 1.
#include <QCoreApplication>
#include <QString>
#include <iostream>

#include "servers/EndingSignals.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"

int main(int argc, char** argv) {
    // The watcher's thread and the bus's own inherit the mask, so the endings reach the main thread
    // alone.
    const ruzovired::testing::EndingSignals endings;

    if (argc != 1) {
        std::cerr << "usage: orvik-status-notifier-watcher (on the session bus of DBUS_SESSION_BUS_ADDRESS)"
                  << std::endl;
        return 1;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::cerr << "orvik-status-notifier-watcher: no session bus (DBUS_SESSION_BUS_ADDRESS is empty)"
                  << std::endl;
        return 1;
    }
    // The bus connections need an application object, though its loop never runs: the watcher
    // answers on a thread of its own.
    QCoreApplication application(argc, argv);
    ruzovired::testing::FakeStatusNotifierWatcher watcher(address);
    if (!watcher.isRunning()) {
        std::cerr << "orvik-status-notifier-watcher: could not own org.kde.StatusNotifierWatcher on "
                  << address.toStdString() << std::endl;
        return 1;
    }
    std::cout << "orvik-status-notifier-watcher: ready" << std::endl;
    endings.wait();
    return 0;
}
