/*
 * Sends notices to the desktop's notification server by blocking D-Bus calls and routes its
 * signals back through the registry. An immediate request goes straight to show(); a delayed one
 * waits in waiting_ until its trigger posts fire(), which calls show() in turn. Ids mean something
 * only to the server that issued them, so owner_ and the registry's owner move together through
 * adoptOwner(), which drops entries of another server. Signals count only when they come from
 * owner_ and name a registered id. Changes to the registry are saved at once.
 */
#include "notifications/NotificationServerLink.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariant>

#include "notifications/DBusNotificationPresence.h"
#include "notifications/NotifyArguments.h"
#include "notifications/QtNotificationTriggers.h"
#include "support/FileError.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& linkLog() {
    static const SystemLog log("notifications");
    return log;
}

std::string linkText(const QString& text) {
    return text.toStdString();
}

// A given address gets a connection of its own under the given name, which the destructor can
// close without touching the shared session bus.
QDBusConnection linkBus(const QString& address, const QString& name) {
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, name);
}

// The bus's answers when nobody owns the name and nobody can start a server for it, or when there
// is no session bus at all.
bool meansNoServer(const QDBusMessage& reply) {
    const auto error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
}

}  // namespace

// The object's address makes the connection name unique among living links; Qt would hand out the
// existing connection if a name were reused.
NotificationServerLink::NotificationServerLink(const QString& busAddress,
                                               std::optional<std::filesystem::path> registryFile,
                                               std::shared_ptr<NotificationTriggers> triggers, Post post)
    : connectionName_(busAddress.isEmpty()
                          ? QString()
                          : QStringLiteral("orvik-notifications-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(linkBus(busAddress, connectionName_)),
      registryFile_(std::move(registryFile)),
      triggers_(triggers ? std::move(triggers) : std::make_shared<QtNotificationTriggers>()),
      post_(std::move(post)) {
    // Watching begins before the owner is asked for below, so a change between the two steps still
    // arrives as a signal. An owner change covers a start, a stop and a replacement.
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(service), bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NotificationServerLink::ownerChanged);
    const auto serviceName = QString::fromLatin1(service);
    // The trailing QDBusMessage in the slot signature makes Qt pass the signal's message along,
    // from which answeredIdentifier() reads the sender.
    bus_.connect(serviceName, QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(serviceName, QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint, QDBusMessage)));
    if (registryFile_)
        registry_ = NotificationRegistry::load(*registryFile_);
    // Comes after loading, so that entries read from the file survive only if the server that
    // issued them still owns the name.
    owner_ = nameOwner();
    adoptOwner(owner_);
}

// The watcher uses the connection and therefore goes before it is closed.
NotificationServerLink::~NotificationServerLink() {
    watcher_.reset();
    triggers_.reset();
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

NotificationServerLink::Result NotificationServerLink::add(const NotificationRequest& request,
                                                           const std::string& failureLine) {
    const auto& identifier = request.identifier;
    // Tests for presence, not for zero: a delay of 0 seconds still takes the trigger path.
    if (!request.fireAfterSeconds)
        return show(request, failureLine);
    // A delayed request has no reply to learn from yet, so the bus is asked now whether showing it
    // later could work. An immediate one finds out from the Notify call itself.
    if (!serverReachable()) {
        linkLog().error(failureLine + ": no notification server");
        return Result::noPermission;
    }
    // An earlier trigger of this identifier must go first, or it would fire the new request at the
    // old time. For example, re-adding a 10 s notice with 60 s leaves only the 60 s trigger.
    triggers_->disarm(identifier);
    waiting_[identifier] = Waiting{request, failureLine};
    // The trigger's callback only posts, using its own copy of post_, and leaves the link alone.
    // The guarded pointer is tested inside the posted task, on the placer's thread, so a task that
    // runs after the link is gone does nothing.
    triggers_->arm(identifier, *request.fireAfterSeconds, [post = post_, self = QPointer(this), identifier] {
        post([self, identifier] {
            if (self)
                self->fire(identifier);
        });
    });
    return Result::posted;
}

void NotificationServerLink::fire(const std::string& identifier) {
    const auto found = waiting_.find(identifier);
    // Withdrawn after the trigger had already posted this task.
    if (found == waiting_.end())
        return;
    // Moved out before the erase, which destroys the map's element. The result of show() has no
    // receiver here, so a late failure is seen only in the log.
    const auto waiting = std::move(found->second);
    waiting_.erase(found);
    show(waiting.request, waiting.failureLine);
}

NotificationServerLink::Result NotificationServerLink::show(const NotificationRequest& request,
                                                            const std::string& failureLine) {
    const auto shown = registry_.shown.find(request.identifier);
    // An id of 0 asks the server for a new notice. If the identifier is already shown as 7, then 7
    // is sent and the server replaces that notice in place.
    const std::uint32_t replaces = shown != registry_.shown.end() ? shown->second.serverId : 0;
    const auto arguments = NotifyArguments::make(request, replaces, serverReadsMarkup());
    const auto reply = call(QStringLiteral("Notify"), arguments.toCallArguments());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        linkLog().error(failureLine + ": " + linkText(reply.errorName()) + ": " +
                        linkText(reply.errorMessage()));
        // Tells a server that does not exist from one that failed or timed out.
        return meansNoServer(reply) ? Result::noPermission : Result::failed;
    }
    // The server that answered holds the notice, even when its start has not been announced yet.
    if (!reply.service().isEmpty() && reply.service() != owner_) {
        owner_ = reply.service();
        adoptOwner(owner_);
    }
    // Stored only after adoptOwner(), which may clear the registry and would take this entry with
    // it. The id comes from the reply, as the server may assign another than the one sent.
    registry_.shown[request.identifier] = NotificationRegistry::Entry{
        reply.arguments().front().toUInt(), request.content.category, request.content.userInfo};
    saveRegistry();
    return Result::posted;
}

void NotificationServerLink::withdraw(const std::set<std::string>& identifiers) {
    bool changed = false;
    for (const auto& identifier : identifiers) {
        // An identifier can be waiting and shown at once, so both places are looked at. A trigger
        // is disarmed only where a request was waiting.
        if (waiting_.erase(identifier) > 0)
            triggers_->disarm(identifier);
        const auto shown = registry_.shown.find(identifier);
        if (shown != registry_.shown.end()) {
            close(shown->second.serverId);
            // Erased even if closing failed. The server's later NotificationClosed signal then
            // finds no entry and causes no second save.
            registry_.shown.erase(shown);
            changed = true;
        }
    }
    if (changed)
        saveRegistry();
}

// Matches are gathered first because withdraw() changes both maps; the set merges an identifier
// found in both.
void NotificationServerLink::withdrawPrefix(std::string_view prefix) {
    std::set<std::string> matching;
    for (const auto& identifier : pending()) {
        if (identifier.starts_with(prefix))
            matching.insert(identifier);
    }
    for (const auto& identifier : delivered()) {
        if (identifier.starts_with(prefix))
            matching.insert(identifier);
    }
    withdraw(matching);
}

std::set<std::string> NotificationServerLink::pending() const {
    std::set<std::string> identifiers;
    for (const auto& [identifier, unused] : waiting_) {
        identifiers.insert(identifier);
    }
    return identifiers;
}

std::set<std::string> NotificationServerLink::delivered() const {
    std::set<std::string> identifiers;
    for (const auto& [identifier, unused] : registry_.shown) {
        identifiers.insert(identifier);
    }
    return identifiers;
}

bool NotificationServerLink::serverReachable() {
    return DBusNotificationPresence::reachable(bus_);
}

void NotificationServerLink::ownerChanged(const QString& name, const QString& oldOwner,
                                          const QString& newOwner) {
    (void)name;
    (void)oldOwner;
    // A stop arrives with an empty new owner, which passes this test while a server was known and
    // empties the registry below.
    if (newOwner == owner_)
        return;
    owner_ = newOwner;
    // A different server may support other features, so the next notice asks again.
    capabilities_.reset();
    adoptOwner(owner_);
    // Runs last, so the handler already sees the new owner and the cleaned registry.
    if (hookInstalledOrLogged(ownerChangedHandler_, "the notification server's change of owner"))
        ownerChangedHandler_();
}

void NotificationServerLink::actionInvoked(uint id, const QString& actionKey, const QDBusMessage& message) {
    const auto identifier = answeredIdentifier(id, message);
    if (!identifier || !answerHandler_)
        return;
    // A copy: the handler may withdraw the notice and so change the registry.
    const auto entry = registry_.shown.at(*identifier);
    answerHandler_(linkText(actionKey), entry.category.value_or(std::string()), entry.userInfo, *identifier);
}

void NotificationServerLink::notificationClosed(uint id, uint reason, const QDBusMessage& message) {
    (void)reason;
    const auto identifier = answeredIdentifier(id, message);
    if (!identifier)
        return;
    registry_.shown.erase(*identifier);
    saveRegistry();
}

std::optional<std::string> NotificationServerLink::answeredIdentifier(uint id,
                                                                      const QDBusMessage& message) const {
    // Compares the sender's unique bus name. Without this, id 7 from some other server would be
    // taken for the notice registered here as 7. An empty owner accepts nothing.
    if (owner_.isEmpty() || message.service() != owner_)
        return std::nullopt;
    return registry_.identifierFor(id);
}

void NotificationServerLink::close(std::uint32_t serverId) {
    const auto reply =
        call(QStringLiteral("CloseNotification"), {QVariant::fromValue(static_cast<uint>(serverId))});
    // A failed close is only logged, and withdraw() carries on with the remaining identifiers.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        linkLog().notice("[ruzovired.notifications] could not close a notification: " +
                         linkText(reply.errorName()));
    }
}

QDBusMessage NotificationServerLink::call(const QString& method, const QList<QVariant>& arguments) {
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                  QString::fromLatin1(interface), method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, callTimeoutMilliseconds);
}

QString NotificationServerLink::nameOwner() {
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    message << QString::fromLatin1(service);
    const auto reply = bus_.call(message, QDBus::Block, callTimeoutMilliseconds);
    // Nobody owning the name is reported as an error, so it ends up as the empty owner, as does a
    // timeout.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().toString();
}

bool NotificationServerLink::serverReadsMarkup() {
    if (!capabilities_) {
        const auto reply = call(QStringLiteral("GetCapabilities"), {});
        // Falls back to no markup for this notice without caching, so a server that was slow once
        // is asked again for the next one.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        capabilities_ = reply.arguments().front().toStringList();
    }
    return capabilities_->contains(QStringLiteral("body-markup"));
}

void NotificationServerLink::adoptOwner(const QString& owner) {
    const auto name = linkText(owner);
    // A matching name keeps the entries, as after a restart of the application under the same
    // server. Two empty names match too, but entries without a known owner cannot be used, so they
    // are cleared unless there are none.
    if (registry_.owner == name && (!name.empty() || registry_.shown.empty()))
        return;
    registry_.owner = name;
    registry_.shown.clear();
    saveRegistry();
}

void NotificationServerLink::saveRegistry() {
    if (!registryFile_)
        return;
    // Failing to write is not fatal: the registry in memory stays in use and the next change tries
    // the file again.
    try {
        registry_.save(*registryFile_);
    } catch (const FileError& error) {
        linkLog().error(std::string("[ruzovired.notifications] could not keep the notification registry: ") +
                        error.what());
    }
}

}  // namespace ruzovired
