/*
 * Tells its owner when the server's default source changes name. A server event only prompts a
 * query; the answer arrives in a later callback, is compared with the last known name, and posts
 * `onChange_` to the queue if it differs. The known name and the handler are shared with the loop
 * thread, so both are touched under the loop lock.
 */
#include "capture/pulse/PulseDefaultInputListener.h"

#include <fmt/format.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>

#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {
PulseDefaultInputListener::PulseDefaultInputListener(std::optional<std::string> serverAddress)
    : queue_("ai.brenvale.ruzovired.mic-default-input"),
      connection_("mic-default-in", std::move(serverAddress)) {}

PulseDefaultInputListener::~PulseDefaultInputListener() {
    stopListening();
}

// Replaces any earlier listener. The current default is stored before subscribing, so the first
// event has a name to be compared with. A CaptureCoreError is logged and not passed on, leaving no
// handler set.
void PulseDefaultInputListener::startListening(std::function<void()> onChange) {
    stopListening();
    try {
        const auto defaults = pulse::serverDefaults(connection_);
        {
            std::lock_guard loop(connection_);
            knownDefault_ = defaults.defaultSourceName;
            onChange_ = std::move(onChange);
        }
        connection_.subscribe(
            PA_SUBSCRIPTION_MASK_SERVER,
            [this](std::uint32_t /*type*/, std::uint32_t /*index*/) { serverChangedLocked(); });
    } catch (const CaptureCoreError& error) {
        {
            std::lock_guard loop(connection_);
            onChange_ = nullptr;
        }
        log_.error(fmt::format("mic: could not listen for default input changes: {}", error.description()));
    }
}

void PulseDefaultInputListener::stopListening() {
    connection_.unsubscribe();
    std::lock_guard loop(connection_);
    onChange_ = nullptr;
}

// Waiting for the reply here would block the very thread that has to deliver it.
void PulseDefaultInputListener::serverChangedLocked() {
    if (!onChange_ || connection_.context() == nullptr) {
        return;
    }
    // Asked without waiting: the answer comes back on this same thread.
    if (pa_operation* operation = pa_context_get_server_info(
            connection_.context(),
            [](pa_context* /*context*/, const pa_server_info* info, void* userdata) {
                // A null `info` means the query failed, and the known default stays as it was.
                if (info != nullptr) {
                    static_cast<PulseDefaultInputListener*>(userdata)->defaultSourceReadLocked(
                        info->default_source_name != nullptr ? info->default_source_name : "");
                }
            },
            this)) {
        pa_operation_unref(operation);
    }
}

// Server events also come for other changes: with "a" known, an answer of "a" is ignored, while
// "b" is stored and posted once.
void PulseDefaultInputListener::defaultSourceReadLocked(const std::string& name) {
    if (!onChange_ || name == knownDefault_) {
        return;
    }
    knownDefault_ = name;
    // Posted so that the handler does not run on the loop thread under its lock.
    queue_->post(onChange_);
}

}  // namespace ruzovired
