#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QImage>

namespace ruzovired {

// The tray's icon for each image it is handed, made once and handed out again for the same image
// (the same QImage data, by its cache key) and symbolic name. A recording's breathing shows its 72
// cached frames in turn, 30 a second: without this each frame would become a new pixmap and icon,
// and the tray would scale it afresh. Holds at most `kCapacity` icons and starts over when full. A
// null image gives a null icon. Main thread only, as every icon.
class TrayIconCache {
  public:
    static constexpr std::size_t kCapacity = 160;

    QIcon icon(const QImage& image, const std::optional<QString>& symbolicName);
    std::size_t size() const { return icons_.size(); }

  private:
    std::map<std::pair<qint64, std::optional<QString>>, QIcon> icons_;
};

}  // namespace ruzovired
