/*
 * Reads and writes a flag and its seeded mark under one lock, so isDisabled() sees both from the
 * same set or reset.
 */
#include "consent/KillSwitchMirror.h"

namespace ruzovired {

void KillSwitchMirror::set(bool disabled) {
    std::lock_guard guard(lock_);
    disabled_ = disabled;
    seeded_ = true;
}

void KillSwitchMirror::reset() {
    std::lock_guard guard(lock_);
    disabled_ = false;
    seeded_ = false;
}

bool KillSwitchMirror::isDisabled() const {
    std::lock_guard guard(lock_);
    // After reset(), disabled() returns false while this returns true.
    return seeded_ ? disabled_ : true;
}

bool KillSwitchMirror::disabled() const {
    std::lock_guard guard(lock_);
    return disabled_;
}

bool KillSwitchMirror::seeded() const {
    std::lock_guard guard(lock_);
    return seeded_;
}

}  // namespace ruzovired
