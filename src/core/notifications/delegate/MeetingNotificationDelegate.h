#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/Uuid.h"

namespace ruzovired {

class Executor;
class MeetingNotificationCoordinator;

// Routes the user's answer to a notice (a click on it, reported as the action "default", or one of
// its buttons) by the notice's category: meeting-prompt answers to the coordinator, every other
// action to one of the model's callbacks. Holds nothing mutable.
//
// `handle` blocks: each callback is posted to the model's executor and waited for, so it must be
// called from a worker, never from the executor's own thread. Answers without the expected user
// info, and unknown categories or actions, do nothing.
class MeetingNotificationDelegate {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using UserInfo = std::map<std::string, std::string>;

    static constexpr std::string_view defaultAction = "default";

    struct Callbacks {
        std::function<void(const std::string& path)> onOpenNotes;
        std::function<void(const Uuid& recordingId)> onStuckRetry;
        std::function<void()> onStuckOpenRecordings;
        std::function<void(std::optional<std::uint64_t> session)> onBothSilentStop;
        std::function<void(std::optional<std::uint64_t> session)> onBothSilentKeep;
    };

    // Without `now` the system clock.
    MeetingNotificationDelegate(std::shared_ptr<MeetingNotificationCoordinator> coordinator,
                                std::shared_ptr<Executor> modelExecutor, Callbacks callbacks,
                                std::function<Instant()> now = {});

    void handle(std::string_view actionIdentifier, std::string_view categoryIdentifier,
                const UserInfo& userInfo, std::string_view requestIdentifier) const;

  private:
    void handleNotesReady(std::string_view action, const UserInfo& userInfo) const;
    void handleStuck(std::string_view action, const UserInfo& userInfo) const;
    void handleBothSilent(std::string_view action, const UserInfo& userInfo) const;
    void handlePrompt(std::string_view action, const UserInfo& userInfo,
                      std::string_view requestIdentifier) const;
    // Runs the callback on the model's executor and waits until it has run.
    void onModel(std::function<void()> callback) const;

    std::shared_ptr<MeetingNotificationCoordinator> coordinator_;
    std::shared_ptr<Executor> modelExecutor_;
    Callbacks callbacks_;
    std::function<Instant()> now_;
};

}  // namespace ruzovired
