#pragma once

#include <condition_variable>
#include <mutex>

namespace ruzovired {

// Counts the recording stops that a worker is still carrying out, so that a thread which must not
// go on before the audio is sealed (the quit's hand-off) can wait for them. `begin` and `end` pair
// up per stop, from any thread; `waitUntilNone` blocks until the count is zero and must not be
// called on a thread a stop needs to finish.
class CaptureStopsUnderWay {
  public:
    void begin();
    void end();
    void waitUntilNone() const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int count_ = 0;
};

}  // namespace ruzovired
