/*
 * Passes buffers through or converts them to one fixed format. adopt() has to see the delivered
 * format before bridge() is used, since it picks the state bridge() follows; until then buffers
 * pass through unchanged.
 */
#include "capture/TapFormatBridge.h"

#include <utility>

#include "capture/CaptureCoreError.h"

namespace ruzovired {

TapFormatBridge::TapFormatBridge(PcmFormat original, MakeMicFormatConverter makeConverter)
    : original_(original), makeConverter_(std::move(makeConverter)) {}

TapFormatBridge::State TapFormatBridge::adopt(const PcmFormat& current) {
    if (current == original_) {
        converter_.reset();
        state_ = State::passthrough;
        return state_;
    }
    // An empty factory, or one that returns null, gives the unusable state, in which bridge()
    // throws.
    converter_ = makeConverter_ ? makeConverter_(current, original_) : nullptr;
    state_ = converter_ ? State::converting : State::unusable;
    return state_;
}

const PcmBuffer& TapFormatBridge::bridge(const PcmBuffer& buffer) {
    switch (state_) {
        case State::passthrough:
            return buffer;
        case State::converting:
            if (!converter_) {
                throw CaptureCoreError::missing("format converter");
            }
            return converter_->convert(buffer);
        case State::unusable:
            break;
    }
    throw CaptureCoreError::missing("no converter from the re-tapped format to the original");
}

}  // namespace ruzovired
