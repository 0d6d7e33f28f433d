/*
 * Holds one change callback, one signature and three call counters behind a single mutex, so a
 * test can read the counts on one thread while the code it drives uses the listener on another.
 */
#include "capture/doubles/ManualOutputFormatListener.h"

#include <utility>

namespace ruzovired {

void ManualOutputFormatListener::startListening(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    ++starts_;
    onChange_ = std::move(onChange);
}

void ManualOutputFormatListener::retarget() {
    std::lock_guard lock(mutex_);
    ++retargets_;
}

void ManualOutputFormatListener::stopListening() {
    std::lock_guard lock(mutex_);
    ++stops_;
    // An empty callback makes a later fire() do nothing.
    onChange_ = nullptr;
}

OutputFormatSignature ManualOutputFormatListener::signature() {
    std::lock_guard lock(mutex_);
    return signature_;
}

void ManualOutputFormatListener::setSignature(OutputFormatSignature signature) {
    std::lock_guard lock(mutex_);
    signature_ = std::move(signature);
}

void ManualOutputFormatListener::fire() {
    // The callback is copied under the lock but called after it is released. It may then call
    // signature() or stopListening() itself, which would deadlock on the non-recursive mutex
    // otherwise.
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        onChange = onChange_;
    }
    if (onChange) {
        onChange();
    }
}

int ManualOutputFormatListener::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int ManualOutputFormatListener::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

int ManualOutputFormatListener::retargets() const {
    std::lock_guard lock(mutex_);
    return retargets_;
}

}  // namespace ruzovired
