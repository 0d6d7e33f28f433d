#pragma once

#include <optional>
#include <string>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "auth/RuzoviredIdentity.h"

class QPainter;
class QWidget;

namespace ruzovired {

class AvatarImageCache;

// The status menu's identity header, drawn by its popup: the avatar (initials until the
// https-only cache has the image), the header name and, when it says more, the who line under it.
// 300 px wide, its height measured when built. Names are plain text. Main thread only.
class HaloMenuHeaderView {
  public:
    HaloMenuHeaderView(const std::optional<RuzoviredIdentity>& identity,
                       const std::optional<std::string>& workspaceName);

    // The line under the name; nothing when it would repeat the name.
    static std::optional<std::string> subtitle(const std::optional<RuzoviredIdentity>& identity,
                                               const std::optional<std::string>& workspaceName);

    // Takes the avatar image when the cache has it (asking starts its load); true when it changed.
    bool loadAvatar(AvatarImageCache& avatars);
    int height() const { return height_; }
    // Draws the header into its rectangle, in the colours of the scheme the widget draws in.
    void paint(QPainter& painter, const QRectF& rect, const QWidget* scheme) const;

  private:
    QString name_;
    QString initials_;
    std::optional<QString> subtitle_;
    std::optional<std::string> avatarUrl_;
    std::optional<QImage> avatar_;
    int nameHeight_ = 0;
    int subtitleHeight_ = 0;
    int height_ = 0;
};

}  // namespace ruzovired
