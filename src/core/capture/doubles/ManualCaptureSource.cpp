/*
 * Feeds hand-made chunks into an attached engine. The engine is held weakly, so this source does
 * not keep it alive between deliveries; push() and flush() hold a shared pointer while they emit,
 * and do so after releasing the mutex, so the engine may call back in here. Neither checks
 * started_.
 */
#include "capture/doubles/ManualCaptureSource.h"

#include <utility>

#include "capture/CaptureEngine.h"

namespace ruzovired {

void ManualCaptureSource::start() {
    std::lock_guard lock(mutex_);
    // Counted first, so failed attempts show in startCount(); a throw leaves started_ unchanged.
    ++startCount_;
    if (startError_) {
        std::rethrow_exception(startError_);
    }
    started_ = true;
}

void ManualCaptureSource::stop() {
    std::lock_guard lock(mutex_);
    ++stopCount_;
    started_ = false;
}

void ManualCaptureSource::attach(std::weak_ptr<CaptureEngine> engine) {
    std::lock_guard lock(mutex_);
    engine_ = std::move(engine);
}

void ManualCaptureSource::flush() {
    std::shared_ptr<CaptureEngine> engine;
    std::vector<AudioChunk> gathered;
    {
        std::lock_guard lock(mutex_);
        engine = engine_.lock();
        // Taken out even when the engine is gone, so those chunks are dropped rather than kept for
        // a later attach().
        gathered = std::exchange(gathered_, {});
    }
    for (auto& chunk : gathered) {
        if (engine) {
            engine->emit(std::move(chunk));
        }
    }
}

void ManualCaptureSource::push(std::vector<std::uint8_t> bytes, std::uint64_t sampleTime) {
    std::shared_ptr<CaptureEngine> engine;
    {
        std::lock_guard lock(mutex_);
        engine = engine_.lock();
    }
    if (engine) {
        engine->emit(AudioChunk{channel_, sampleTime, std::move(bytes), false, 0, 0});
    }
}

void ManualCaptureSource::gather(std::vector<std::uint8_t> bytes, std::uint64_t sampleTime) {
    std::lock_guard lock(mutex_);
    gathered_.push_back(AudioChunk{channel_, sampleTime, std::move(bytes), false, 0, 0});
}

void ManualCaptureSource::failStartWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

int ManualCaptureSource::startCount() const {
    std::lock_guard lock(mutex_);
    return startCount_;
}

int ManualCaptureSource::stopCount() const {
    std::lock_guard lock(mutex_);
    return stopCount_;
}

bool ManualCaptureSource::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

}  // namespace ruzovired
