/*
 * Changes the set first and signals after, so a slot that asks isSeen() during the signal already
 * gets the new answer.
 */
#include "menubar/BreathVisibility.h"

namespace ruzovired {

void BreathVisibility::set(HiddenReason reason) {
    if (hiddenReasons_.insert(reason).second)
        emit hiddenReasonsChanged();
}

void BreathVisibility::clear(HiddenReason reason) {
    if (hiddenReasons_.erase(reason) > 0)
        emit hiddenReasonsChanged();
}

void BreathVisibility::clearAll() {
    if (hiddenReasons_.empty())
        return;
    hiddenReasons_.clear();
    emit hiddenReasonsChanged();
}

}  // namespace ruzovired
