/*
 * Puts two transports behind one interface: calls are passed on to one or both of them, and no
 * state of its own is kept between calls. Both pointers are dereferenced unchecked, so neither may
 * be null.
 */
#include "upload/RoutedAudioTransfer.h"

#include <utility>

namespace ruzovired {

RoutedAudioTransfer::RoutedAudioTransfer(std::shared_ptr<AudioTransferring> foreground,
                                         std::shared_ptr<AudioTransferring> continuation)
    : foreground_(std::move(foreground)), continuation_(std::move(continuation)) {}

AudioTransferResult RoutedAudioTransfer::put(const std::filesystem::path& fileURL, const std::string& to,
                                             const std::string& contentType, const std::string& itemKey) {
    return foreground_->put(fileURL, to, contentType, itemKey);
}

std::map<std::string, std::int64_t> RoutedAudioTransfer::inFlight() {
    auto merged = foreground_->inFlight();
    for (const auto& [key, bytes] : continuation_->inFlight()) {
        // Assignment rather than insert, because insert would keep the foreground's count for a
        // shared key: foreground {A: 10, B: 5} and continuation {B: 8} give {A: 10, B: 8}.
        merged[key] = bytes;
    }
    return merged;
}

void RoutedAudioTransfer::cancel(const std::string& itemKey) {
    foreground_->cancel(itemKey);
    continuation_->cancel(itemKey);
}

std::optional<AudioTransferResult> RoutedAudioTransfer::keptCompletion(const std::string& itemKey) {
    return continuation_->keptCompletion(itemKey);
}

void RoutedAudioTransfer::forgetCompletion(const std::string& itemKey) {
    continuation_->forgetCompletion(itemKey);
}

}  // namespace ruzovired
