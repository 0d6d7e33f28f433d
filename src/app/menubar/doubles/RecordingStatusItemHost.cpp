/*
 * Appends what the tray item is handed and answers from public fields that a test can change
 * between calls; the symbolic icon name is dropped.
 */
#include "menubar/doubles/RecordingStatusItemHost.h"

namespace ruzovired {

void RecordingStatusItemHost::setIcon(const QImage& image, const std::optional<QString>&) {
    icons.push_back(image);
}

void RecordingStatusItemHost::setToolTip(const std::string& text) {
    toolTips.push_back(text);
}

std::optional<QRect> RecordingStatusItemHost::anchorGeometry() const {
    return iconGeometry;
}

double RecordingStatusItemHost::iconChangesPerSecond() const {
    return changesPerSecond;
}

}  // namespace ruzovired
