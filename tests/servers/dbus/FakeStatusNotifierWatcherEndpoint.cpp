/*
 * Passes calls from the bus on to the FakeStatusNotifierWatcher, which holds the item list, and
 * stores each item before emitting the signal that announces it.
 */
#include "servers/dbus/FakeStatusNotifierWatcherEndpoint.h"

#include "servers/dbus/FakeStatusNotifierWatcher.h"

namespace ruzovired::testing {

QStringList FakeStatusNotifierWatcherEndpoint::registeredItems() const {
    return watcher_.items();
}

void FakeStatusNotifierWatcherEndpoint::RegisterStatusNotifierItem(const QString& service) {
    watcher_.addItem(service);
    emit StatusNotifierItemRegistered(service);
}

void FakeStatusNotifierWatcherEndpoint::RegisterStatusNotifierHost(const QString&) {
    emit StatusNotifierHostRegistered();
}

}  // namespace ruzovired::testing
