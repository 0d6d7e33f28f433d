#pragma once

#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "auth/RuzoviredIdentity.h"

namespace ruzovired {

class AvatarImageCache;
class HaloAvatar;

// The status menu's identity header: the avatar (initials until the https-only cache has the
// image), the header name and, when it says more, the who line under it. 300 px wide; names are
// plain text. Main thread only.
class HaloMenuHeaderView : public QWidget {
    Q_OBJECT

  public:
    HaloMenuHeaderView(const std::optional<RuzoviredIdentity>& identity,
                       const std::optional<std::string>& workspaceName, AvatarImageCache* avatars,
                       QWidget* parent = nullptr);

    // The line under the name; nothing when it would repeat the name.
    static std::optional<std::string> subtitle(const std::optional<RuzoviredIdentity>& identity,
                                               const std::optional<std::string>& workspaceName);

  private:
    void loadAvatar();

    std::optional<std::string> avatarUrl_;
    AvatarImageCache* avatars_;
    HaloAvatar* avatar_;
};

}  // namespace ruzovired
