/*
 * Answers activity queries from sets that the setters fill, and counts the queries. One mutex
 * guards the state, so one thread can change the answers while another reads them.
 */
#include "capture/doubles/FakeAudioProcessActivity.h"

#include <utility>

namespace ruzovired {

std::set<std::string> FakeAudioProcessActivity::activeOutputBundleIDs() {
    std::lock_guard lock(mutex_);
    ++outputQueries_;
    return output_;
}

std::set<std::string> FakeAudioProcessActivity::activeInputBundleIDs() {
    // Goes through the read below, so it counts as an input query and runs the hook; a failed read
    // becomes an empty set.
    return readActiveInputBundleIDs().value_or(std::set<std::string>{});
}

std::optional<std::set<std::string>> FakeAudioProcessActivity::readActiveInputBundleIDs() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        ++inputQueries_;
        hook = duringInputRead_;
    }
    // Runs unlocked because the hook may call the setters, which take the same mutex. What it sets
    // is seen by this very read.
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    if (inputReadsFail_) {
        return std::nullopt;
    }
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

void FakeAudioProcessActivity::setInputReadsFail(bool fail) {
    std::lock_guard lock(mutex_);
    inputReadsFail_ = fail;
}

void FakeAudioProcessActivity::setDuringInputRead(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    duringInputRead_ = std::move(hook);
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
