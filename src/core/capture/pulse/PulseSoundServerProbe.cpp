/*
 * Answers whether the sound server can be reached, turning a failed connection attempt into false.
 */
#include "capture/pulse/PulseSoundServerProbe.h"

#include "capture/CaptureCoreError.h"

namespace ruzovired {

bool PulseSoundServerProbe::isReachable() {
    try {
        connection_.ensureConnected();
        return true;
    } catch (const CaptureCoreError&) {
        return false;
    }
}

}  // namespace ruzovired
