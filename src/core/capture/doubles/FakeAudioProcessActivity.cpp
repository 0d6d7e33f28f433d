#include "capture/doubles/FakeAudioProcessActivity.h"

#include <utility>

namespace ruzovired {

std::set<std::string> FakeAudioProcessActivity::activeOutputBundleIDs() {
    std::lock_guard lock(mutex_);
    ++outputQueries_;
    return output_;
}

std::set<std::string> FakeAudioProcessActivity::activeInputBundleIDs() {
    std::lock_guard lock(mutex_);
    ++inputQueries_;
    return input_;
}

void FakeAudioProcessActivity::setOutput(std::set<std::string> ids) {
    std::lock_guard lock(mutex_);
    output_ = std::move(ids);
}

void FakeAudioProcessActivity::setInput(std::set<std::string> ids) {
    std::lock_guard lock(mutex_);
    input_ = std::move(ids);
}

int FakeAudioProcessActivity::outputQueries() const {
    std::lock_guard lock(mutex_);
    return outputQueries_;
}

int FakeAudioProcessActivity::inputQueries() const {
    std::lock_guard lock(mutex_);
    return inputQueries_;
}

}  // namespace ruzovired
