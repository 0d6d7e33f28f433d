#pragma once

#include <memory>
#include <string>

#include "support/SerialQueue.h"

namespace ruzovired {

// A serial queue that its owner may release from one of the queue's own tasks (a handler that held
// the last reference to the owner): the worker is then joined by a helper thread once that task
// returns, instead of the task joining itself.
class OwnedSerialQueue {
  public:
    explicit OwnedSerialQueue(std::string label) : queue_(std::make_unique<SerialQueue>(std::move(label))) {}
    ~OwnedSerialQueue();
    OwnedSerialQueue(const OwnedSerialQueue&) = delete;
    OwnedSerialQueue& operator=(const OwnedSerialQueue&) = delete;

    SerialQueue& operator*() const { return *queue_; }
    SerialQueue* operator->() const { return queue_.get(); }

  private:
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace ruzovired
