/*
 * Runs a notification service on a private Qt thread, and lets a second client send the same
 * signals from another connection. Bus work is handed to the server's thread through an anchor
 * object, and the caller blocks until it is done. Incoming calls reach the endpoint, which writes
 * them into records that the test reads under a mutex. The connection name and the endpoint are
 * touched on the server's thread alone, so they need no lock.
 */
#include "servers/dbus/FakeNotificationServer.h"

#include "servers/dbus/FakeNotificationsEndpoint.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaObject>

namespace ruzovired::testing {
namespace {

const QString fakeNotificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString fakeNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

FakeNotificationServer::FakeNotificationServer(QString busAddress, bool startNow)
    : address_(std::move(busAddress)), anchor_(std::make_unique<QObject>()) {
    // Tasks invoked on the anchor run in the thread it belongs to, so it must move before the
    // first one is posted.
    anchor_->moveToThread(&thread_);
    thread_.start();
    if (startNow)
        start();
}

FakeNotificationServer::~FakeNotificationServer() {
    // Has to come before quit(): the blocking call inside needs a running event loop and would
    // otherwise wait forever. The anchor goes last, once its thread has ended.
    stop();
    thread_.quit();
    thread_.wait();
    anchor_.reset();
}

bool FakeNotificationServer::start() {
    bool granted = false;
    onServerThread([&] {
        // Qt keeps connections by name for the whole process. The address separates servers and
        // the generation separates restarts: the suffix is 1 at the first start and 2 at the next,
        // so each gets a fresh connection.
        connectionName_ = QStringLiteral("fake-notifications-%1-%2")
                              .arg(reinterpret_cast<quintptr>(this))
                              .arg(++generation_);
        auto bus = QDBusConnection::connectToBus(address_, connectionName_);
        endpoint_ = std::make_unique<FakeNotificationsEndpoint>(*this);
        // Exported before the name is requested, so a client that sees the name appear can call
        // the object at once.
        bus.registerObject(fakeNotificationsPath, endpoint_.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        granted = bus.registerService(fakeNotificationsName);
        std::lock_guard lock(mutex_);
        uniqueName_ = bus.baseService();
    });
    return granted;
}

void FakeNotificationServer::stop() {
    onServerThread([&] {
        // Makes a repeated stop harmless, such as the destructor's after the test's own.
        if (connectionName_.isEmpty())
            return;
        QDBusConnection bus(connectionName_);
        bus.unregisterService(fakeNotificationsName);
        bus.unregisterObject(fakeNotificationsPath);
        // Destroyed on the thread that created it, after the bus has stopped routing calls to it.
        endpoint_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        std::lock_guard lock(mutex_);
        uniqueName_.clear();
    });
}

bool FakeNotificationServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return !uniqueName_.isEmpty();
}

QString FakeNotificationServer::uniqueName() const {
    std::lock_guard lock(mutex_);
    return uniqueName_;
}

void FakeNotificationServer::setCapabilities(QStringList capabilities) {
    std::lock_guard lock(mutex_);
    capabilities_ = std::move(capabilities);
}

std::vector<FakeNotificationServer::Notified> FakeNotificationServer::notified() const {
    std::lock_guard lock(mutex_);
    return notified_;
}

std::vector<uint> FakeNotificationServer::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

FakeNotificationServer::Notified FakeNotificationServer::lastNotified() const {
    std::lock_guard lock(mutex_);
    return notified_.empty() ? Notified{} : notified_.back();
}

void FakeNotificationServer::invokeAction(uint id, const QString& actionKey) {
    onServerThread([&] {
        // Without an endpoint, before a start or after a stop, nothing is sent.
        if (endpoint_)
            endpoint_->invokeAction(id, actionKey);
    });
}

void FakeNotificationServer::announceClosed(uint id, uint reason) {
    onServerThread([&] {
        if (endpoint_)
            endpoint_->announceClosed(id, reason);
    });
}

uint FakeNotificationServer::record(Notified notified) {
    std::lock_guard lock(mutex_);
    // A replacement keeps its id and uses up no new one: a fresh notice gets 1, one replacing 1
    // gets 1 again, and the next fresh one gets 2.
    notified.id = notified.replacesId != 0 ? notified.replacesId : nextId_++;
    notified_.push_back(notified);
    return notified.id;
}

void FakeNotificationServer::recordClose(uint id) {
    std::lock_guard lock(mutex_);
    closed_.push_back(id);
}

QStringList FakeNotificationServer::capabilities() const {
    std::lock_guard lock(mutex_);
    return capabilities_;
}

void FakeNotificationServer::onServerThread(const std::function<void()>& task) {
    // A blocking queued call to the current thread would deadlock, so the task runs directly.
    if (QThread::currentThread() == &thread_) {
        task();
        return;
    }
    // Returns only after the task has run, which is why callers may capture their locals by
    // reference.
    QMetaObject::invokeMethod(anchor_.get(), task, Qt::BlockingQueuedConnection);
}

// `name_` is declared before `bus_`, so it is ready when the connection is opened under it.
ForgingNotificationClient::ForgingNotificationClient(const QString& busAddress)
    : name_(QStringLiteral("forging-client-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(QDBusConnection::connectToBus(busAddress, name_)) {}

ForgingNotificationClient::~ForgingNotificationClient() {
    QDBusConnection::disconnectFromBus(name_);
}

void ForgingNotificationClient::forgeActionInvoked(uint id, const QString& actionKey) {
    sendAndSettle(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void ForgingNotificationClient::forgeClosed(uint id) {
    sendAndSettle(QStringLiteral("NotificationClosed"), {id, 2U});
}

void ForgingNotificationClient::sendAndSettle(const QString& signal, const QList<QVariant>& arguments) {
    // Path, interface and signal name match the server's; the sender's unique name, filled in by
    // the bus, is what differs.
    auto message = QDBusMessage::createSignal(fakeNotificationsPath, fakeNotificationsName, signal);
    message.setArguments(arguments);
    bus_.send(message);
    // A round trip to the bus: it has routed the signal before it answers.
    bus_.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
}

}  // namespace ruzovired::testing
