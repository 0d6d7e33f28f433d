#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Patience.h"
#include "common/TempDir.h"
#include "notifications/SystemNotificationPlacer.h"
#include "notifications/doubles/ManualNotificationTriggers.h"
#include "servers/dbus/FakeNotificationServer.h"
#include "servers/dbus/PrivateBus.h"

namespace ruzovired::testing {

// One answer as the placer handed it on.
struct RoutedAnswer {
    std::string action;
    std::string category;
    std::map<std::string, std::string> userInfo;
    std::string identifier;

    bool operator==(const RoutedAnswer&) const = default;
};

// Waits, without sleeping, until the condition holds or CTest's timeout ends the test.
inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}

// A private session bus with a notification server on it, a registry in a temporary state folder
// (or none),
// manual triggers, and the answers the placer routes.
class NotificationTestBus {
  public:
    explicit NotificationTestBus(bool serverRunning = true)
        : server(std::make_unique<FakeNotificationServer>(bus.address(), serverRunning)) {}

    std::unique_ptr<SystemNotificationPlacer> placer(bool chimes = false) {
        auto placer = std::make_unique<SystemNotificationPlacer>(SystemNotificationPlacer::Settings{
            bus.address(), keepsRegistryFile ? std::optional(registryFile) : std::nullopt,
            [chimes] { return chimes; }, triggers});
        placer->setAnswerHandler([this](const std::string& action, const std::string& category,
                                        const std::map<std::string, std::string>& userInfo,
                                        const std::string& identifier) {
            std::lock_guard lock(mutex_);
            answers_.push_back(RoutedAnswer{action, category, userInfo, identifier});
        });
        return placer;
    }

    std::vector<RoutedAnswer> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }

    PrivateBus bus;
    TempDir temp;
    std::filesystem::path registryFile = temp / "state/ai.brenvale.ruzovired/notifications.json";
    // Off: the placer is given no registry file, as without a state folder.
    bool keepsRegistryFile = true;
    std::shared_ptr<ManualNotificationTriggers> triggers = std::make_shared<ManualNotificationTriggers>();
    std::unique_ptr<FakeNotificationServer> server;

  private:
    mutable std::mutex mutex_;
    std::vector<RoutedAnswer> answers_;
};

}  // namespace ruzovired::testing
