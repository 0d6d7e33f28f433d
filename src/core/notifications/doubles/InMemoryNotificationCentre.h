#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "notifications/vocabulary/NotificationPlacing.h"

namespace ruzovired {

// Test double: a notification server in memory. Placed prompts become pending; the test moves them
// to delivered or seeds either list. Every call is logged ("pending", "delivered", "place <id>",
// "withdraw <id>,<id>"). Placements can be refused (nothing is added), and the next placement can be
// held until the test releases it, to interleave other calls with it. Thread-safe.
class InMemoryNotificationCentre final : public NotificationPlacing {
  public:
    std::set<std::string> pending() override;
    std::set<std::string> delivered() override;
    void place(const ScheduledMeetingNotification& notification) override;
    void withdraw(const std::set<std::string>& identifiers) override;

    void addPending(const std::string& identifier);
    void addDelivered(const std::string& identifier);
    void refusePlacements(bool refuse);
    // The next place() blocks (before anything is added) until release().
    void holdNextPlacement();
    // Blocks until a place() is held.
    void waitUntilHeld();
    void release();

    std::set<std::string> shown() const;  // pending and delivered together
    std::vector<std::string> calls() const;
    std::vector<std::set<std::string>> withdrawals() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> pending_;
    std::set<std::string> delivered_;
    std::vector<std::string> calls_;
    std::vector<std::set<std::string>> withdrawals_;
    bool refuse_ = false;
    bool holdNext_ = false;
    bool held_ = false;
};

}  // namespace ruzovired
