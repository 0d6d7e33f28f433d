/*
 * Turns two one-way flags into a timed series of pings: notesReady starts it, notesCollected ends
 * it for good, and run, on the caller's thread, waits on changed_ for either. The mutex guards the
 * flags and topic_.
 */
#include "servers/dev/DevMeetingsBroadcaster.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "servers/dev/DevServerLog.h"

namespace ruzovired::testing {
namespace {

std::string meetingsBroadcast(const std::string& topic) {
    return nlohmann::json{
        {"topic", topic},
        {"event", "broadcast"},
        {"payload", {{"type", "broadcast"}, {"event", "meetings"}, {"payload", nlohmann::json::object()}}},
        {"ref", nullptr}}
        .dump();
}

}  // namespace

DevMeetingsBroadcaster::DevMeetingsBroadcaster(std::chrono::seconds repeat) : repeat_(repeat) {}

// Wakes nobody: run picks up the new topic with its next ping.
void DevMeetingsBroadcaster::joined(std::string topic) {
    std::lock_guard lock(mutex_);
    topic_ = std::move(topic);
}

void DevMeetingsBroadcaster::notesReady() {
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    changed_.notify_all();
}

void DevMeetingsBroadcaster::notesCollected() {
    {
        std::lock_guard lock(mutex_);
        collected_ = true;
    }
    changed_.notify_all();
}

void DevMeetingsBroadcaster::run(std::stop_token stop, const Send& send) {
    std::unique_lock lock(mutex_);
    // The wait returns the predicate's value even when stopped, so a stop with pings still due
    // needs the second check.
    while (changed_.wait(lock, stop, [this] { return ready_ && !collected_; }) && !stop.stop_requested()) {
        const auto topic = topic_;
        lock.unlock();
        send(meetingsBroadcast(topic));
        devServerLog("meetings broadcast on " + (topic.empty() ? std::string("(no channel joined)") : topic));
        lock.lock();
        // Sleeps out the interval but wakes at once on collection or stop: with 35 s, notes ready
        // at 0 and collected at 40 give pings at 0 and 35.
        changed_.wait_for(lock, stop, repeat_, [this] { return collected_; });
    }
}

}  // namespace ruzovired::testing
