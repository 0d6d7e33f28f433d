#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

namespace ruzovired::testing {

// Pings the workspace's meetings channel as the service does when a meeting's row changes: once
// the notes of the scenario's meeting are ready, at once and then every `repeat` until a
// recordings poll has carried them. A client polls its meetings on that ping and reads the notes
// in the recordings poll that follows; without it, a meeting that has begun is polled only every
// five minutes. The repeats make good a ping whose poll the client's 30 s floor refused, or one
// that came before the client had counted its upload as delivered.
//
// The pings go out from `run`, which blocks a thread of the caller's until its token is stopped and
// calls `send` with the mutex released; the other methods are safe from any thread.
class DevMeetingsBroadcaster {
  public:
    using Send = std::function<void(const std::string& frame)>;

    explicit DevMeetingsBroadcaster(std::chrono::seconds repeat = std::chrono::seconds(35));

    // The topic a client joined; the pings go out on the newest.
    void joined(std::string topic);
    void notesReady();
    void notesCollected();

    void run(std::stop_token stop, const Send& send);

  private:
    std::chrono::seconds repeat_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string topic_;
    bool ready_ = false;
    bool collected_ = false;
};

}  // namespace ruzovired::testing
