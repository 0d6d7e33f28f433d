/*
 * Plays a login item from a state shared with the test: each call is counted there, then either
 * refused or answered with the scripted status.
 */
#include "settings/doubles/ScriptedLoginItem.h"

#include "settings/login/LoginItemError.h"

namespace ruzovired {

LoginItemStatus ScriptedLoginItem::status() const {
    ++state_->statusReads;
    return state_->status;
}

void ScriptedLoginItem::registerItem() {
    // Counted before the refusal check, so refused calls count too; a refusal leaves the status
    // unchanged.
    ++state_->registerCalls;
    if (state_->refusal) {
        throw LoginItemError(*state_->refusal);
    }
    state_->status = state_->statusAfterRegister.value_or(state_->status);
}

void ScriptedLoginItem::unregisterItem() {
    ++state_->unregisterCalls;
    if (state_->refusal) {
        throw LoginItemError(*state_->refusal);
    }
    state_->status = state_->statusAfterUnregister.value_or(state_->status);
}

}  // namespace ruzovired
