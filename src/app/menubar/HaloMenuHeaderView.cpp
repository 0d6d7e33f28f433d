#include "menubar/HaloMenuHeaderView.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/cards/shared/HaloAvatar.h"
#include "halo/cards/shared/HaloWho.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuLabels.h"

namespace ruzovired {

HaloMenuHeaderView::HaloMenuHeaderView(const std::optional<RuzoviredIdentity>& identity,
                                       const std::optional<std::string>& workspaceName,
                                       AvatarImageCache* avatars, QWidget* parent)
    : QWidget(parent), avatarUrl_(identity ? identity->avatarUrl : std::nullopt), avatars_(avatars) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 8);
    row->setSpacing(8);
    avatar_ = new HaloAvatar(QString::fromStdString(HaloMenu::initials(identity, workspaceName)), 20,
                             std::nullopt, HaloAvatar::Style::accent, this);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(HaloMenuLabels::plain(HaloMenu::headerName(identity, workspaceName),
                                           KitFonts::font(12.5, KitFonts::Weight::semibold),
                                           LibraryPalette::content(), this, Qt::ElideRight, 244));
    if (const auto line = subtitle(identity, workspaceName)) {
        auto* label = HaloMenuLabels::plain(*line, KitFonts::font(11), LibraryPalette::contentMuted(), this,
                                            Qt::ElideMiddle, 244);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    setFixedWidth(300);
    if (avatars_) {
        connect(avatars_, &AvatarImageCache::imagesChanged, this, &HaloMenuHeaderView::loadAvatar);
        loadAvatar();
    }
}

std::optional<std::string> HaloMenuHeaderView::subtitle(const std::optional<RuzoviredIdentity>& identity,
                                                        const std::optional<std::string>& workspaceName) {
    const auto who = HaloWho::make(identity, workspaceName);
    if (!who || who->line == HaloMenu::headerName(identity, workspaceName))
        return std::nullopt;
    return who->line;
}

void HaloMenuHeaderView::loadAvatar() {
    if (const auto image = avatars_->image(avatarUrl_))
        avatar_->setValue(avatar_->initials(), 20, image, HaloAvatar::Style::accent);
}

}  // namespace ruzovired
