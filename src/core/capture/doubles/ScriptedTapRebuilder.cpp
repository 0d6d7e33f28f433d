/*
 * Plays a tap rebuild without any audio: perform() throws at the chosen step or logs it, and a
 * reread step moves the next queued format to where currentTapFormat() reads it.
 */
#include "capture/doubles/ScriptedTapRebuilder.h"

#include <string>

#include "capture/CaptureError.h"

namespace ruzovired {

void ScriptedTapRebuilder::perform(TapRebuildStep step) {
    std::lock_guard lock(mutex_);
    // Thrown before the step is logged or a format is taken, so steps() lists completed steps and
    // a retry gets the same format.
    if (failing_ == step) {
        throw CaptureError::sourceFailed("injected fail at " + std::string(rawValue(step)));
    }
    steps_.push_back(step);
    // With an empty queue the current format stays.
    if (step == TapRebuildStep::rereadTapFormat && !scripted_.empty()) {
        format_ = scripted_.front();
        scripted_.pop_front();
    }
}

std::optional<CaptureFormat> ScriptedTapRebuilder::currentTapFormat() const {
    std::lock_guard lock(mutex_);
    return format_;
}

void ScriptedTapRebuilder::failAt(std::optional<TapRebuildStep> step) {
    std::lock_guard lock(mutex_);
    failing_ = step;
}

void ScriptedTapRebuilder::scriptFormats(std::vector<CaptureFormat> formats) {
    std::lock_guard lock(mutex_);
    scripted_.assign(formats.begin(), formats.end());
}

std::vector<TapRebuildStep> ScriptedTapRebuilder::steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

void ScriptedTapRebuilder::clearSteps() {
    std::lock_guard lock(mutex_);
    steps_.clear();
}

}  // namespace ruzovired
