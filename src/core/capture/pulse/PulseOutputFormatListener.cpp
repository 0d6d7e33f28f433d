/*
 * Watches the sink that is the default when retarget() runs, and reports when its rate or channel
 * count changes or the sink is removed. retarget() looks the sink up, remembers its format and
 * subscribes; a sink event then starts a fresh read that is compared with the remembered format.
 * lock_ puts starting, retargeting and stopping in order, and the loop lock, taken inside it,
 * guards watched_ and handler_ for the callbacks. signature() stands apart and queries the current
 * formats directly.
 */
#include "capture/pulse/PulseOutputFormatListener.h"

#include <fmt/format.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>

#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {
namespace {

// A rate of 0 gives an empty reading. Otherwise the one rate fills both rate fields: 48000 with 2
// channels gives 48000, 48000 and 2.
DeviceFormatReading readingOf(std::uint32_t sampleRate, std::uint32_t channelCount) {
    if (sampleRate == 0) {
        return {};
    }
    return DeviceFormatReading{static_cast<double>(sampleRate), static_cast<double>(sampleRate),
                               channelCount};
}

}  // namespace

PulseOutputFormatListener::PulseOutputFormatListener(AggregateDevice aggregateDevice,
                                                     std::optional<std::string> serverAddress)
    : aggregateDevice_(std::move(aggregateDevice)),
      queue_("ai.brenvale.ruzovired.output-format-listener"),
      connection_("output-format", std::move(serverAddress)) {}

PulseOutputFormatListener::~PulseOutputFormatListener() {
    stopListening();
}

void PulseOutputFormatListener::startListening(std::function<void()> onChange) {
    {
        std::lock_guard guard(lock_);
        stopLocked();
        onChange_ = std::move(onChange);
    }
    // retarget() takes lock_ itself, so the guard's scope ends first. If another thread stops
    // listening in between, retarget() finds no handler and does nothing.
    retarget();
}

void PulseOutputFormatListener::retarget() {
    std::lock_guard guard(lock_);
    if (!onChange_) {
        return;
    }
    // The old watch ends first, but onChange_ is kept, so a later retarget() can try again after a
    // failure here.
    stopLocked();
    try {
        const auto sink = pulse::sinkByName(connection_, pulse::serverDefaults(connection_).defaultSinkName);
        {
            // Filled in before subscribing, so that the first event already has a sink to be
            // compared with.
            std::lock_guard loop(connection_);
            watched_ = WatchedSink{sink.index, sink.sampleRate, sink.channelCount};
            handler_ = onChange_;
        }
        connection_.subscribe(PA_SUBSCRIPTION_MASK_SINK, [this](std::uint32_t type, std::uint32_t index) {
            sinkEventLocked(type, index);
        });
    } catch (const CaptureCoreError& error) {
        // Without a watched output a format change goes unnoticed; the device listener still works.
        log_.error(fmt::format("output-format: add listener {} failed: {}",
                               static_cast<unsigned>(PA_SUBSCRIPTION_MASK_SINK), error.description()));
    }
}

void PulseOutputFormatListener::stopListening() {
    std::lock_guard guard(lock_);
    stopLocked();
    onChange_ = nullptr;
}

// Leaves onChange_ alone, since retarget() calls this and still needs it afterwards.
void PulseOutputFormatListener::stopLocked() {
    connection_.unsubscribe();
    std::lock_guard loop(connection_);
    watched_.reset();
    handler_ = nullptr;
}

void PulseOutputFormatListener::sinkEventLocked(std::uint32_t type, std::uint32_t index) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK || !watched_ ||
        watched_->index != index || !handler_) {
        return;
    }
    // A removed sink has no format left to read, so its removal is reported straight away.
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        queue_->post(handler_);
        return;
    }
    // Volume and port changes arrive as changes too: read the rate and channels without waiting and compare.
    if (pa_operation* operation = pa_context_get_sink_info_by_index(
            connection_.context(), index,
            [](pa_context* /*context*/, const pa_sink_info* info, int eol, void* userdata) {
                // eol is 0 for an entry, positive at the end of the answer and negative on an
                // error.
                if (eol == 0 && info != nullptr) {
                    static_cast<PulseOutputFormatListener*>(userdata)->sinkSpecReadLocked(
                        info->index, info->sample_spec.rate, info->sample_spec.channels);
                }
            },
            this)) {
        // Giving up the reference does not cancel the query; its callback still comes.
        pa_operation_unref(operation);
    }
}

void PulseOutputFormatListener::sinkSpecReadLocked(std::uint32_t index, std::uint32_t sampleRate,
                                                   std::uint32_t channelCount) {
    // Checked again because the answer arrives later, when the watch may have been stopped or
    // moved to another sink.
    if (!watched_ || watched_->index != index || !handler_ ||
        (watched_->sampleRate == sampleRate && watched_->channelCount == channelCount)) {
        return;
    }
    // The new format becomes the one to compare with: a move from 48000 to 44100 is reported once,
    // and volume changes that follow at 44100 are not.
    watched_->sampleRate = sampleRate;
    watched_->channelCount = channelCount;
    queue_->post(handler_);
}

OutputFormatSignature PulseOutputFormatListener::signature() {
    OutputFormatSignature signature;
    try {
        const auto sink = pulse::sinkByName(connection_, pulse::serverDefaults(connection_).defaultSinkName);
        signature.output = readingOf(sink.sampleRate, sink.channelCount);
    } catch (const CaptureCoreError&) {
        // An unreadable output leaves its part absent.
    }
    // The value is used as a source output's index. Without a callable, or when it returns
    // nothing, the aggregate part stays absent and the output part is still returned.
    const auto aggregate = aggregateDevice_ ? aggregateDevice_() : std::nullopt;
    if (aggregate) {
        try {
            if (const auto stream = pulse::sourceOutputByIndex(connection_, *aggregate)) {
                signature.aggregate = readingOf(stream->sampleRate, stream->channelCount);
            }
        } catch (const CaptureCoreError&) {
            // Likewise for the capture stream.
        }
    }
    return signature;
}

}  // namespace ruzovired
