#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "diagnostics/LogEvent.h"
#include "notifications/NotificationRegistry.h"
#include "notifications/NotificationTriggers.h"
#include "notifications/vocabulary/NotificationRequest.h"

class QDBusServiceWatcher;

namespace ruzovired {

// The notification placer's side of the desktop's notification server (org.freedesktop.Notifications
// on the session bus): shows, replaces and closes notices, keeps the registry of the shown ones and
// the requests waiting for their trigger, follows the server's owner and routes the answers of the
// current owner for the notices it holds. Lives on the placer's thread and is used only there; its
// D-Bus calls block that thread for at most 2 s each.
class NotificationServerLink final : public QObject {
    Q_OBJECT

  public:
    using Result = LogEvent::NoticePlacementResult;
    using UserInfo = std::map<std::string, std::string>;
    // An answer: the action, the category, the user info and the identifier of the notice.
    using AnswerHandler = std::function<void(const std::string& action, const std::string& category,
                                             const UserInfo& userInfo, const std::string& identifier)>;
    // Runs a task on the placer's thread later.
    using Post = std::function<void(std::function<void()>)>;

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    static constexpr int callTimeoutMilliseconds = 2000;

    // An empty bus address means the session bus; without a registry file the registry is kept in
    // memory only.
    NotificationServerLink(const QString& busAddress, std::optional<std::filesystem::path> registryFile,
                           std::shared_ptr<NotificationTriggers> triggers, Post post);
    ~NotificationServerLink() override;

    // Shows the request, or keeps it until its trigger fires; on failure logs the failure line with
    // the server's error after it. A request with a pending or shown notice's identifier replaces it.
    Result add(const NotificationRequest& request, const std::string& failureLine);
    void withdraw(const std::set<std::string>& identifiers);
    // Every pending or shown notice whose identifier begins with the prefix.
    void withdrawPrefix(std::string_view prefix);
    std::set<std::string> pending() const;
    std::set<std::string> delivered() const;
    // The server runs or can be started by the bus.
    bool serverReachable();

    void setAnswerHandler(AnswerHandler handler) { answerHandler_ = std::move(handler); }
    void setOwnerChangedHandler(std::function<void()> handler) { ownerChangedHandler_ = std::move(handler); }

  private slots:
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void actionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void notificationClosed(uint id, uint reason, const QDBusMessage& message);

  private:
    struct Waiting {
        NotificationRequest request;
        std::string failureLine;
    };

    Result show(const NotificationRequest& request, const std::string& failureLine);
    void fire(const std::string& identifier);
    void close(std::uint32_t serverId);
    QDBusMessage call(const QString& method, const QList<QVariant>& arguments);
    QDBusMessage busCall(const QString& method, const QString& name);
    QString nameOwner();
    bool serverReadsMarkup();
    // Makes the registry that of the given server: another server's entries are dropped.
    void adoptOwner(const QString& owner);
    // From the server currently owning the name, about a notice of the registry.
    std::optional<std::string> answeredIdentifier(uint id, const QDBusMessage& message) const;
    void saveRegistry();

    // Empty for the shared session bus, which is never disconnected here.
    QString connectionName_;
    QDBusConnection bus_;
    std::optional<std::filesystem::path> registryFile_;
    std::shared_ptr<NotificationTriggers> triggers_;
    Post post_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QString owner_;
    NotificationRegistry registry_;
    std::map<std::string, Waiting> waiting_;
    std::optional<QStringList> capabilities_;
    AnswerHandler answerHandler_;
    std::function<void()> ownerChangedHandler_;
};

}  // namespace ruzovired
