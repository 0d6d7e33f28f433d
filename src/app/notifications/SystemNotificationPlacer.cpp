/*
 * Carries calls from the application's threads to a `NotificationServerLink` that is created, used
 * and destroyed on one dedicated thread. Calls that need an answer go through `run`, which blocks
 * until the task has ended there; refused-press notices and the link's own tasks go through the
 * mailbox, which queues them and returns. Both ways end in the event queue of the same anchor
 * object, so tasks from other threads run in the order they were queued. The destructor closes the
 * mailbox first, then drops the link, then stops the thread.
 */
#include "notifications/SystemNotificationPlacer.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notices/RecordingRefusedNoticeCenter.h"
#include "notifications/prompts/ScheduledMeetingNotification.h"
#include "notifications/vocabulary/NotificationRequests.h"
#include "support/BundleIdentifier.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

// Builds the start of a log line: `add` with the description "a test notice" gives
// "[ruzovired.notifications] could not place a test notice".
std::string placerFailure(std::string_view what) {
    return "[ruzovired.notifications] could not " + std::string(what);
}

}  // namespace

// The lock is held over both the check and the queueing, so the destructor can't clear the anchor
// between them. Once it is cleared, the task is dropped silently.
void SystemNotificationPlacer::Mailbox::post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (anchor != nullptr)
        QMetaObject::invokeMethod(anchor, std::move(task), Qt::QueuedConnection);
}

SystemNotificationPlacer::SystemNotificationPlacer(Settings settings)
    : chimes_(std::move(settings.chimes)),
      thread_(std::make_unique<QThread>()),
      anchor_(std::make_unique<QObject>()),
      mailbox_(std::make_shared<Mailbox>()) {
    thread_->setObjectName(QStringLiteral("notifications"));
    // Tasks invoked on the anchor run on the thread it lives in, so it has to move before anything
    // is queued to it.
    anchor_->moveToThread(thread_.get());
    mailbox_->anchor = anchor_.get();
    thread_->start();
    // The link is made on the placer's thread, so Qt objects created along with it belong there.
    // The call blocks, which keeps the captured `settings` alive and means `link_` is set before
    // the constructor returns.
    QMetaObject::invokeMethod(
        anchor_.get(),
        [&] {
            // The callback shares ownership of the mailbox instead of holding the placer: a post
            // that comes after the placer has gone still finds a live mutex and a cleared anchor.
            link_ = std::make_unique<NotificationServerLink>(
                settings.busAddress, settings.registryFile, settings.triggers,
                [mailbox = mailbox_](std::function<void()> task) { mailbox->post(std::move(task)); });
        },
        Qt::BlockingQueuedConnection);
}

SystemNotificationPlacer::~SystemNotificationPlacer() {
    {
        // The lock is released before the blocking call below. A task that posts from the placer's
        // thread would otherwise wait for the lock while this thread waits for the task.
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->anchor = nullptr;
    }
    // Queued behind the tasks posted earlier, so those still find the link. It is destroyed on the
    // thread that made it, while that thread's event loop still runs.
    QMetaObject::invokeMethod(
        anchor_.get(), [this] { link_.reset(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

std::optional<std::filesystem::path> SystemNotificationPlacer::defaultRegistryFile() {
    const auto state = xdg::stateHome();
    if (!state)
        return std::nullopt;
    return *state / std::string(kBundleIdentifier) / "notifications.json";
}

void SystemNotificationPlacer::run(const std::function<void(NotificationServerLink&)>& task) {
    // A blocking call from the placer's thread to itself would deadlock, so there the task runs
    // directly, ahead of what is still queued.
    if (QThread::currentThread() == thread_.get()) {
        task(*link_);
        return;
    }
    QMetaObject::invokeMethod(
        anchor_.get(), [&] { task(*link_); }, Qt::BlockingQueuedConnection);
}

std::set<std::string> SystemNotificationPlacer::pending() {
    std::set<std::string> identifiers;
    run([&](NotificationServerLink& link) { identifiers = link.pending(); });
    return identifiers;
}

std::set<std::string> SystemNotificationPlacer::delivered() {
    std::set<std::string> identifiers;
    run([&](NotificationServerLink& link) { identifiers = link.delivered(); });
    return identifiers;
}

void SystemNotificationPlacer::place(const ScheduledMeetingNotification& notification) {
    // Asked on the caller's thread, before the hop to the placer's; without a `chimes` function
    // the answer is no.
    const bool chimes = chimes_ && chimes_();
    addOnPlacer(NotificationRequests::request(notification, chimes),
                placerFailure("schedule a " + std::string(rawValue(notification.kind)) + " prompt"));
}

void SystemNotificationPlacer::withdraw(const std::set<std::string>& identifiers) {
    if (identifiers.empty())
        return;
    run([&](NotificationServerLink& link) { link.withdraw(identifiers); });
}

NotesReadyPlacement SystemNotificationPlacer::placeNotesReady(const NotesReadyNotification& notification) {
    const bool chimes = chimes_ && chimes_();
    const auto result = addOnPlacer(NotificationRequests::request(notification, chimes),
                                    placerFailure("place a notes-ready notification"));
    // Every result other than `posted` counts as failed.
    return result == Result::posted ? NotesReadyPlacement::placed : NotesReadyPlacement::failed;
}

void SystemNotificationPlacer::withdrawNotesReady() {
    // Reading both sets and withdrawing share one trip to the thread instead of taking three.
    run([](NotificationServerLink& link) {
        link.withdraw(NotificationRequests::notesReadyIdentifiers(link.pending(), link.delivered()));
    });
}

SystemNotificationPlacer::Result SystemNotificationPlacer::add(const NotificationRequest& request,
                                                               std::string_view description) {
    return addOnPlacer(request, placerFailure("place " + std::string(description)));
}

void SystemNotificationPlacer::withdrawPrefix(std::string_view prefix) {
    run([&](NotificationServerLink& link) { link.withdrawPrefix(prefix); });
}

void SystemNotificationPlacer::enqueuePress(std::string sentence, std::string title) {
    // The thread's queue keeps the order of the presses; each runs after the one before has ended.
    auto request = RecordingRefusedNoticeCenter::pressRequest(sentence, title);
    // Capturing `this` holds because the destructor waits for tasks already queued, and a closed
    // mailbox drops later ones. The result of `add` is ignored, as the caller has long returned.
    mailbox_->post([this, request = std::move(request)] {
        if (link_)
            link_->add(request, placerFailure("place the refused-press notice"));
    });
}

bool SystemNotificationPlacer::serverReachable() {
    bool reachable = false;
    run([&](NotificationServerLink& link) { reachable = link.serverReachable(); });
    return reachable;
}

void SystemNotificationPlacer::setAnswerHandler(AnswerHandler handler) {
    // Moving the handler out of the captured parameter works because `run` calls its task exactly
    // once and waits for it.
    run([&](NotificationServerLink& link) { link.setAnswerHandler(std::move(handler)); });
}

void SystemNotificationPlacer::setOwnerChangedHandler(std::function<void()> handler) {
    run([&](NotificationServerLink& link) { link.setOwnerChangedHandler(std::move(handler)); });
}

SystemNotificationPlacer::Result SystemNotificationPlacer::addOnPlacer(const NotificationRequest& request,
                                                                       const std::string& failureLine) {
    auto result = Result::failed;
    run([&](NotificationServerLink& link) { result = link.add(request, failureLine); });
    return result;
}

}  // namespace ruzovired
