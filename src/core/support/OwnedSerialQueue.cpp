/*
 * Moves the queue's destruction to a detached thread when the owner dies on the queue's own
 * thread.
 */
#include "support/OwnedSerialQueue.h"

#include <thread>

namespace ruzovired {

OwnedSerialQueue::~OwnedSerialQueue() {
    if (queue_ && queue_->isCurrent()) {
        std::thread([queue = std::move(queue_)]() mutable { queue.reset(); }).detach();
    }
}

}  // namespace ruzovired
