/*
 * Reads the health time straight from monotonicSeconds() and keeps no state.
 */
#include "support/SystemHealthClock.h"

#include "support/MonotonicSeconds.h"

namespace ruzovired {

double SystemHealthClock::now() const {
    return monotonicSeconds();
}

}  // namespace ruzovired
