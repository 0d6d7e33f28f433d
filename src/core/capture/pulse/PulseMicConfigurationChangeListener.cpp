/*
 * Relays the microphone's configuration changes to a handler on a separate queue, by way of the
 * change handler it sets on the shared PulseMicInput.
 */
#include "capture/pulse/PulseMicConfigurationChangeListener.h"

#include <utility>

#include "capture/pulse/PulseMicInput.h"

namespace ruzovired {

PulseMicConfigurationChangeListener::PulseMicConfigurationChangeListener(std::shared_ptr<PulseMicInput> input)
    : input_(std::move(input)), queue_("ai.brenvale.ruzovired.mic-configuration") {}

PulseMicConfigurationChangeListener::~PulseMicConfigurationChangeListener() {
    // The closure stored in the input holds a plain pointer to this object, and the input may
    // outlive it.
    stopListening();
}

void PulseMicConfigurationChangeListener::startListening(std::function<void()> onChange) {
    input_->setConfigurationChangeHandler([this, onChange = std::move(onChange)] { queue_->post(onChange); });
}

void PulseMicConfigurationChangeListener::stopListening() {
    input_->setConfigurationChangeHandler(nullptr);
}

}  // namespace ruzovired
