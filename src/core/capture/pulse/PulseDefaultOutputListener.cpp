/*
 * Subscribes to server-level change events and passes them on through a serial queue. The stored
 * handler is shared by callers and the event callback, so both sides use it under the connection's
 * loop lock.
 */
#include "capture/pulse/PulseDefaultOutputListener.h"

#include <pulse/subscribe.h>

#include <utility>

namespace ruzovired {

PulseDefaultOutputListener::PulseDefaultOutputListener(std::optional<std::string> serverAddress)
    : queue_("ai.brenvale.ruzovired.default-output-listener"),
      connection_("default-output", std::move(serverAddress)) {}

PulseDefaultOutputListener::~PulseDefaultOutputListener() {
    stopListening();
}

void PulseDefaultOutputListener::startListening(std::function<void()> onChange) {
    // A second start replaces the first: the old subscription ends before the new handler is
    // stored.
    stopListening();
    {
        std::lock_guard loop(connection_);
        onChange_ = std::move(onChange);
    }
    try {
        connection_.subscribe(PA_SUBSCRIPTION_MASK_SERVER,
                              [this](std::uint32_t /*type*/, std::uint32_t /*index*/) {
                                  if (onChange_) {
                                      queue_->post(onChange_);
                                  }
                              });
    } catch (...) {
        // A refused subscription leaves no handler behind, so the object is as it was after
        // stopListening().
        std::lock_guard loop(connection_);
        onChange_ = nullptr;
        throw;
    }
}

void PulseDefaultOutputListener::stopListening() {
    connection_.unsubscribe();
    std::lock_guard loop(connection_);
    onChange_ = nullptr;
}

}  // namespace ruzovired
