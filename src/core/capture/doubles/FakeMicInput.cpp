/*
 * Plays a microphone input from memory: engine calls are logged in steps_, and audio reaches the
 * tap only through push() or flush(). One mutex guards the state, while hooks and taps are copied
 * under it and run after it is released, because they may call back into this object and
 * std::mutex is not recursive. Engine calls are also counted through atomics by CallScope, which
 * shows whether two of them were in progress together.
 */
#include "capture/doubles/FakeMicInput.h"

#include <utility>

namespace ruzovired {

// Marks one engine call as in progress for its lifetime, including while its hook or tap runs. The
// counter ignores threads, so an engine call made from inside a hook also sets overlapped_:
// fetch_add returns 1 there.
class FakeMicInput::CallScope {
  public:
    explicit CallScope(FakeMicInput& input) : input_(input) {
        if (input_.callsInFlight_.fetch_add(1) > 0) {
            input_.overlapped_.store(true);
        }
    }
    ~CallScope() { input_.callsInFlight_.fetch_sub(1); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    FakeMicInput& input_;
};

void FakeMicInput::record(MicInputStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(step);
}

PcmFormat FakeMicInput::currentInputFormat() {
    CallScope scope(*this);
    std::lock_guard lock(mutex_);
    steps_.push_back(MicInputStep::readFormat);
    return format_;
}

void FakeMicInput::installTap(std::optional<PcmFormat> format, TapBlock block) {
    CallScope scope(*this);
    std::lock_guard lock(mutex_);
    steps_.push_back(MicInputStep::installTap);
    tapFormats_.push_back(format);
    tap_ = std::move(block);
}

void FakeMicInput::removeTap() {
    CallScope scope(*this);
    std::lock_guard lock(mutex_);
    steps_.push_back(MicInputStep::removeTap);
    tap_ = nullptr;
}

void FakeMicInput::start() {
    CallScope scope(*this);
    record(MicInputStep::start);
    std::function<void()> hook;
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        // Hook and error are taken together, so a failStartWith() made inside the hook affects the
        // next start(), not this one.
        hook = startHook_;
        error = startError_;
    }
    if (hook) {
        hook();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // Reached only when nothing threw; a failed start leaves running_ as it was.
    std::lock_guard lock(mutex_);
    running_ = true;
}

void FakeMicInput::stop() {
    CallScope scope(*this);
    std::lock_guard lock(mutex_);
    steps_.push_back(MicInputStep::stop);
    running_ = false;
}

void FakeMicInput::setInputDevice(std::uint32_t id) {
    CallScope scope(*this);
    std::function<void(std::uint32_t)> hook;
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        // Logged before a failure can be thrown, so selectedDevices() also lists ids whose
        // selection failed.
        steps_.push_back(MicInputStep::setInputDevice);
        selectedDevices_.push_back(id);
        hook = selectHook_;
        error = selectError_;
    }
    if (hook) {
        hook(id);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void FakeMicInput::flush() {
    CallScope scope(*this);
    TapBlock tap;
    std::vector<PcmBuffer> gathered;
    {
        std::lock_guard lock(mutex_);
        steps_.push_back(MicInputStep::flush);
        tap = tap_;
        // Emptied before delivery, so a buffer gathered by the tap waits for the next flush;
        // without a tap the buffers are dropped.
        gathered = std::exchange(gathered_, {});
    }
    for (auto& buffer : gathered) {
        if (tap) {
            tap(std::move(buffer));
        }
    }
}

void FakeMicInput::setFormat(PcmFormat format) {
    std::lock_guard lock(mutex_);
    format_ = format;
}

void FakeMicInput::failStartWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

void FakeMicInput::failSetInputDeviceWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    selectError_ = std::move(error);
}

void FakeMicInput::onStart(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    startHook_ = std::move(hook);
}

void FakeMicInput::onSetInputDevice(std::function<void(std::uint32_t)> hook) {
    std::lock_guard lock(mutex_);
    selectHook_ = std::move(hook);
}

// Takes no CallScope, so delivering during an engine call does not count as an overlap. Delivery
// depends on the tap alone, not on running_.
bool FakeMicInput::push(PcmBuffer buffer) {
    TapBlock tap;
    {
        std::lock_guard lock(mutex_);
        tap = tap_;
    }
    if (!tap) {
        return false;
    }
    tap(std::move(buffer));
    return true;
}

void FakeMicInput::gather(PcmBuffer buffer) {
    std::lock_guard lock(mutex_);
    gathered_.push_back(std::move(buffer));
}

std::vector<MicInputStep> FakeMicInput::steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

std::vector<std::optional<PcmFormat>> FakeMicInput::tapFormats() const {
    std::lock_guard lock(mutex_);
    return tapFormats_;
}

std::vector<std::uint32_t> FakeMicInput::selectedDevices() const {
    std::lock_guard lock(mutex_);
    return selectedDevices_;
}

bool FakeMicInput::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool FakeMicInput::hasTap() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(tap_);
}

}  // namespace ruzovired
