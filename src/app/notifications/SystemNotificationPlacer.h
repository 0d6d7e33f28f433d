#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "diagnostics/LogEvent.h"
#include "notifications/NotificationServerLink.h"
#include "notifications/NotificationTriggers.h"
#include "notifications/notes/NotesReadyPlacement.h"
#include "notifications/vocabulary/NotificationPlacing.h"
#include "notifications/vocabulary/NotificationRequest.h"

class QObject;
class QThread;

namespace ruzovired {

struct NotesReadyNotification;

// Every notice of the application on the desktop's notification server, over D-Bus on a thread of
// its own with an event loop. The calls that answer block their caller until that thread has talked
// to the server (each D-Bus call waits at most 2 s), so they must never be made from that thread;
// the press chain returns at once and places press notices in the order of the presses. Failures
// are logged, never thrown. Answers to the notices reach the answer handler on the placer's thread.
// The placer is destroyed on any thread but its own; it finishes the tasks posted before.
class SystemNotificationPlacer final : public NotificationPlacing {
  public:
    using Result = LogEvent::NoticePlacementResult;
    using AnswerHandler = NotificationServerLink::AnswerHandler;

    struct Settings {
        // Empty: the session bus.
        QString busAddress;
        // Nothing: the registry lives in memory only, and notices of an earlier run are not answered
        // or withdrawn in this one.
        std::optional<std::filesystem::path> registryFile;
        // Whether meeting prompts and notes-ready notices play the default sound; read at each one.
        std::function<bool()> chimes;
        // None: Qt timers on the placer's thread.
        std::shared_ptr<NotificationTriggers> triggers;
    };

    explicit SystemNotificationPlacer(Settings settings);
    ~SystemNotificationPlacer() override;
    SystemNotificationPlacer(const SystemNotificationPlacer&) = delete;
    SystemNotificationPlacer& operator=(const SystemNotificationPlacer&) = delete;

    // "notifications.json" in the application's folder of $XDG_STATE_HOME; nothing without one.
    static std::optional<std::filesystem::path> defaultRegistryFile();

    std::set<std::string> pending() override;
    std::set<std::string> delivered() override;
    void place(const ScheduledMeetingNotification& notification) override;
    void withdraw(const std::set<std::string>& identifiers) override;

    NotesReadyPlacement placeNotesReady(const NotesReadyNotification& notification);
    void withdrawNotesReady();
    // Places one notice; a failure is logged as "could not place <description>: <error>".
    Result add(const NotificationRequest& request, std::string_view description);
    void withdrawPrefix(std::string_view prefix);
    // The refused-press notice, after every press notice enqueued before; returns at once.
    void enqueuePress(std::string sentence, std::string title);
    // The server runs, or the bus can start one.
    bool serverReachable();

    void setAnswerHandler(AnswerHandler handler);
    // Runs on the placer's thread whenever the server's owner changes.
    void setOwnerChangedHandler(std::function<void()> handler);

  private:
    // Where tasks for the placer's thread go; closed once the placer goes, after which posts are
    // dropped (a test's manual trigger may still fire then).
    struct Mailbox {
        std::mutex mutex;
        QObject* anchor = nullptr;
        void post(std::function<void()> task);
    };

    // Runs the task on the placer's thread and waits for it.
    void run(const std::function<void(NotificationServerLink&)>& task);
    Result addOnPlacer(const NotificationRequest& request, const std::string& failureLine);

    std::function<bool()> chimes_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> anchor_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<NotificationServerLink> link_;
};

}  // namespace ruzovired
