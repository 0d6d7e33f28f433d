/*
 * Makes tray icons and reuses them by image data and name together, so one image under two names
 * gives two icons.
 */
#include "menubar/TrayIconCache.h"

#include <QtGui/QPixmap>

#include "menubar/NamedImageIconEngine.h"

namespace ruzovired {

QIcon TrayIconCache::icon(const QImage& image, const std::optional<QString>& symbolicName) {
    if (image.isNull())
        return {};
    auto key = std::pair(image.cacheKey(), symbolicName);
    if (const auto found = icons_.find(key); found != icons_.end())
        return found->second;
    // Icons already handed out survive the clearing, since QIcon is implicitly shared.
    if (icons_.size() >= kCapacity)
        icons_.clear();
    QIcon made = symbolicName ? QIcon(new NamedImageIconEngine(*symbolicName, image))
                              : QIcon(QPixmap::fromImage(image));
    icons_.emplace(std::move(key), made);
    return made;
}

}  // namespace ruzovired
