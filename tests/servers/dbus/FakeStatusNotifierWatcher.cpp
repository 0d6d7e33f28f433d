/*
 * Sets up and tears down a D-Bus connection wholly on a second thread, with the constructor and
 * destructor waiting for that work through onWatcherThread. Registrations come in through the
 * endpoint and addItem, while other threads read copies of items_ and running_ under the mutex.
 */
#include "servers/dbus/FakeStatusNotifierWatcher.h"

#include <QDBusMessage>
#include <QMetaObject>

#include "servers/dbus/FakeStatusNotifierWatcherEndpoint.h"

namespace ruzovired::testing {
namespace {

const QString fakeWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString fakeWatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QString busAddress)
    : address_(std::move(busAddress)), anchor_(std::make_unique<QObject>()) {
    // The anchor gives tasks a place to run: invokeMethod runs a task in the thread its context
    // object lives in.
    anchor_->moveToThread(&thread_);
    thread_.start();
    onWatcherThread([&] {
        connectionName_ = QStringLiteral("fake-tray-watcher-%1").arg(reinterpret_cast<quintptr>(this));
        auto bus = QDBusConnection::connectToBus(address_, connectionName_);
        endpoint_ = std::make_unique<FakeStatusNotifierWatcherEndpoint>(*this);
        bus.registerObject(fakeWatcherPath, endpoint_.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                               QDBusConnection::ExportAllProperties);
        // The name is claimed only after the object is registered, so a client that sees the name
        // finds the object.
        const bool granted = bus.registerService(fakeWatcherName);
        std::lock_guard lock(mutex_);
        running_ = granted;
    });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    onWatcherThread([&] {
        QDBusConnection bus(connectionName_);
        bus.unregisterService(fakeWatcherName);
        bus.unregisterObject(fakeWatcherPath);
        endpoint_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    });
    // The loop may stop only now, since onWatcherThread needs it running; the anchor goes after
    // the thread has ended.
    thread_.quit();
    thread_.wait();
    anchor_.reset();
}

bool FakeStatusNotifierWatcher::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

QStringList FakeStatusNotifierWatcher::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void FakeStatusNotifierWatcher::addItem(const QString& item) {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
}

void FakeStatusNotifierWatcher::onWatcherThread(const std::function<void()>& task) {
    if (QThread::currentThread() == &thread_) {
        task();
        return;
    }
    // Blocking keeps the caller's by-reference captures alive while the task runs; on the
    // watcher's own thread it would deadlock, hence the direct call above.
    QMetaObject::invokeMethod(anchor_.get(), task, Qt::BlockingQueuedConnection);
}

}  // namespace ruzovired::testing
