/*
 * Appends each accepted frame to `puts` in call order; a refused one leaves no entry.
 */
#include "halo/doubles/RecordingBlitScreen.h"

namespace ruzovired {

bool RecordingBlitScreen::put(const QWidget& window, QPoint devicePosition, const QImage& frame) {
    if (!available) {
        return false;
    }
    puts.push_back({&window, devicePosition, frame});
    return true;
}

}  // namespace ruzovired
