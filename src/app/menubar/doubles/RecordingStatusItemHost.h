#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "menubar/StatusItemHost.h"

namespace ruzovired {

// Test double of the desktop's tray item: keeps every icon and tooltip it is handed, in order, and
// tells `iconGeometry` as the icon's place on screen and `changesPerSecond` as the icons a second
// it takes (every breathing frame unless set), and counts the menu's changes. Main thread only.
class RecordingStatusItemHost final : public StatusItemHost {
  public:
    void setIcon(const QImage& image, const std::optional<QString>& symbolicName) override;
    void setToolTip(const std::string& text) override;
    std::optional<QRect> anchorGeometry() const override;
    double iconChangesPerSecond() const override;
    void menuChanged() override { ++menuChanges; }

    std::vector<QImage> icons;
    std::vector<std::string> toolTips;
    std::optional<QRect> iconGeometry;
    double changesPerSecond = 30;
    int menuChanges = 0;
};

}  // namespace ruzovired
