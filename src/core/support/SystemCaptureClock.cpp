/*
 * Reads the capture time straight from monotonicSeconds() and keeps no state.
 */
#include "support/SystemCaptureClock.h"

#include "support/MonotonicSeconds.h"

namespace ruzovired {

double SystemCaptureClock::now() const {
    return monotonicSeconds();
}

}  // namespace ruzovired
