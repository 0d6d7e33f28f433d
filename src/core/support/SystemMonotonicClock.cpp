#include "support/SystemMonotonicClock.h"

#include "support/MonotonicSeconds.h"

namespace ruzovired {

double SystemMonotonicClock::now() const {
    return monotonicSeconds();
}

}  // namespace ruzovired
