#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/notices/NotificationHooks.h"
#include "support/Url.h"

namespace ruzovired {

class CentralModelFlows;
class DesktopNoticesModel;
class EventLogRelay;
class Executor;
class MeetingNotificationDelegate;
class RecordingHealthRuntime;

// The desktop notices: their hooks installed once at launch and handed to the flows that place
// them, the answers routed back (meeting prompts to their coordinator, the notes, stuck-upload and
// both-silent notices to the model), and whether notices may show, read from the notification
// server on a worker and applied on the main thread as the published grant and the missing
// permission's health reason. Lives on the main thread, owned through a shared pointer by the
// central model; work posted to a worker or to the main thread does nothing once the flow is gone.
// Throws std::invalid_argument without the main executor, the worker, the model's operations, the
// event log, the clock or the page opener; past that it never throws.
class DesktopNotices final : public std::enable_shared_from_this<DesktopNotices> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        // Where the notification server is asked, as it may block.
        std::shared_ptr<Executor> background;
        // Stops the recording and reads the grants again.
        std::shared_ptr<CentralModelFlows> flows;
        std::shared_ptr<EventLogRelay> eventLog;
        // The recording a both-silent answer is about; nothing: no recording is ever live.
        std::shared_ptr<RecordingHealthRuntime> healthRuntime;
        std::function<Instant()> now;
        // Opens a page in the browser; `notOpened` runs on the main thread, never from within the
        // call, when the opener tells that no browser opened.
        std::function<void(const std::string& url, std::function<void()> notOpened)> openURL;
        // The web application's base; nothing (no configuration): no page of it opens.
        std::optional<Url> webBase;
    };

    // The model must outlive the flow.
    DesktopNotices(Dependencies dependencies, DesktopNoticesModel& model);

    // Installs the hooks and reads whether notices may show; once, at launch.
    void start(NotificationHooks hooks);
    bool started() const { return started_; }
    // Empty before the start.
    const NotificationHooks& hooks() const { return hooks_; }
    // Null until the notices start with a server that answers.
    const std::shared_ptr<MeetingNotificationDelegate>& delegate() const { return delegate_; }
    // Set once notices can be placed: the arming flow may ask for the microphone ahead.
    bool asksMicrophoneAhead() const { return asksMicrophoneAhead_; }
    const std::shared_ptr<NotificationAuthorizationSource>& authorizationSource() const {
        return authorization_;
    }

    // Reads the notification server's presence on a worker; the answer sets the published grant and
    // the missing-permission reason on the main thread.
    void refreshAuthorization();
    // Without a notification server nothing can be asked: the desktop's notification settings open.
    // Nothing before the start.
    void grant();

    // The both-silent notice's answers; one for a recording that already ended, or for another one,
    // changes nothing.
    void stopFromBothSilentNotice(std::optional<std::uint64_t> session);
    void keepFromBothSilentNotice(std::optional<std::uint64_t> session);
    // Opens a page of the web application under the API base; `notOpened` is told the page's
    // address, on the main thread, when no browser opened for it.
    void openWebApp(
        const std::string& path,
        std::function<void(const std::string& url)> notOpened = [](const std::string&) {}) const;

  private:
    void buildAnswerPipeline(const NotificationHooks& hooks);
    std::optional<std::uint64_t> liveSession() const;

    Dependencies deps_;
    DesktopNoticesModel& model_;
    bool started_ = false;
    bool asksMicrophoneAhead_ = false;
    NotificationHooks hooks_;
    std::shared_ptr<NotificationAuthorizationSource> authorization_;
    std::shared_ptr<MeetingNotificationDelegate> delegate_;
};

}  // namespace ruzovired
