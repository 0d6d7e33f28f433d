/*
 * Simulates a call-audio device in memory. Each device call first goes through enter(), which logs
 * it and throws if a failure is set for it, and only then touches the state, so a failed call is
 * logged but changes nothing else. The test's setters, gather() and deliver() skip enter() and
 * stay out of calls(). Audio goes to a copy of the reader outside the lock, so the reader may call
 * back into the device.
 */
#include "capture/doubles/FakeTapDevice.h"

#include <array>
#include <utility>

#include "capture/CaptureCoreError.h"

namespace ruzovired {
namespace {

// Indexed by the numeric value of Call, so the order must match the enum: Call::createStream is 3
// and picks the fourth name. A new enumerator needs an entry here, or at() throws
// std::out_of_range when that call is set to fail.
constexpr std::array<const char*, 11> kCallNames{
    "defaultOutputName",   "resolveMonitor", "tapFormat",   "createStream",
    "deliveredSampleRate", "setReader",      "clearReader", "startStream",
    "stopStream",          "destroyStream",  "flush",
};

}  // namespace

FakeTapDevice::FakeTapDevice(PcmFormat format, std::string outputName)
    : outputName_(std::move(outputName)), tapFormat_(format) {}

// Takes and releases the mutex itself, so callers must invoke it before taking their own lock;
// std::mutex is not recursive.
void FakeTapDevice::enter(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    if (auto failure = failures_.find(call); failure != failures_.end()) {
        throw CaptureCoreError::soundServer(kCallNames.at(static_cast<std::size_t>(call)), failure->second);
    }
}

std::string FakeTapDevice::defaultOutputName() {
    enter(Call::defaultOutputName);
    std::lock_guard lock(mutex_);
    return outputName_;
}

TapDevice::Monitor FakeTapDevice::resolveMonitor() {
    enter(Call::resolveMonitor);
    std::lock_guard lock(mutex_);
    return Monitor{outputName_, outputName_ + ".monitor"};
}

PcmFormat FakeTapDevice::tapFormat() {
    enter(Call::tapFormat);
    std::lock_guard lock(mutex_);
    return tapFormat_;
}

void FakeTapDevice::createStream(const Monitor& monitor, const PcmFormat& format) {
    enter(Call::createStream);
    std::lock_guard lock(mutex_);
    streamMonitor_ = monitor;
    streamFormat_ = format;
}

std::optional<double> FakeTapDevice::deliveredSampleRate() {
    enter(Call::deliveredSampleRate);
    std::lock_guard lock(mutex_);
    // The outer optional says whether a test set a rate, the inner one whether it can be read.
    // With a 48000 stream, unset gives 48000, set to 44100 gives 44100, and set to nothing gives
    // nothing.
    if (deliveredRate_) {
        return *deliveredRate_;
    }
    return streamFormat_ ? std::optional<double>(streamFormat_->sampleRate) : std::nullopt;
}

void FakeTapDevice::setReader(Reader reader) {
    enter(Call::setReader);
    std::lock_guard lock(mutex_);
    reader_ = std::move(reader);
}

void FakeTapDevice::clearReader() {
    enter(Call::clearReader);
    std::lock_guard lock(mutex_);
    reader_ = nullptr;
}

std::uint32_t FakeTapDevice::startStream() {
    enter(Call::startStream);
    std::lock_guard lock(mutex_);
    delivering_ = true;
    // Indexes run 0, 1, 2 over successful starts; a start that throws in enter() uses none up.
    return nextIndex_++;
}

void FakeTapDevice::stopStream() {
    enter(Call::stopStream);
    std::lock_guard lock(mutex_);
    delivering_ = false;
}

void FakeTapDevice::destroyStream() {
    enter(Call::destroyStream);
    std::lock_guard lock(mutex_);
    // The reader and the gathered buffers outlive the stream; clearReader() and flush() remove
    // them.
    streamMonitor_.reset();
    streamFormat_.reset();
    delivering_ = false;
}

void FakeTapDevice::flush() {
    enter(Call::flush);
    Reader reader;
    std::vector<PcmBuffer> gathered;
    {
        std::lock_guard lock(mutex_);
        reader = reader_;
        // Gathered buffers are removed even when no reader is installed, in which case they are
        // lost.
        gathered = std::exchange(gathered_, {});
    }
    for (auto& buffer : gathered) {
        if (reader) {
            reader(std::move(buffer));
        }
    }
}

void FakeTapDevice::setDefaultOutput(std::string name) {
    std::lock_guard lock(mutex_);
    outputName_ = std::move(name);
}

void FakeTapDevice::setTapFormat(PcmFormat format) {
    std::lock_guard lock(mutex_);
    tapFormat_ = format;
}

void FakeTapDevice::setDeliveredSampleRate(std::optional<double> rate) {
    std::lock_guard lock(mutex_);
    // This engages the outer optional even for an empty rate, and nothing resets it, so the
    // stream's own rate is not used again.
    deliveredRate_.emplace(rate);
}

void FakeTapDevice::failCall(Call call, std::optional<std::int32_t> status) {
    std::lock_guard lock(mutex_);
    if (status) {
        failures_[call] = *status;
    } else {
        failures_.erase(call);
    }
}

bool FakeTapDevice::deliver(PcmBuffer buffer) {
    Reader reader;
    {
        std::lock_guard lock(mutex_);
        reader = reader_;
    }
    if (!reader) {
        return false;
    }
    reader(std::move(buffer));
    return true;
}

void FakeTapDevice::gather(PcmBuffer buffer) {
    std::lock_guard lock(mutex_);
    gathered_.push_back(std::move(buffer));
}

std::vector<FakeTapDevice::Call> FakeTapDevice::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeTapDevice::hasStream() const {
    std::lock_guard lock(mutex_);
    return streamMonitor_.has_value();
}

bool FakeTapDevice::isDelivering() const {
    std::lock_guard lock(mutex_);
    return delivering_;
}

std::optional<TapDevice::Monitor> FakeTapDevice::streamMonitor() const {
    std::lock_guard lock(mutex_);
    return streamMonitor_;
}

}  // namespace ruzovired
