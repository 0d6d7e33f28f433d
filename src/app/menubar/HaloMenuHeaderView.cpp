/*
 * Draws the menu's top row: the avatar, the name and, when it adds something, a second line. The
 * constructor settles the texts and measures the row's height once, and paint relies on those
 * measurements. loadAvatar can be called again later to pick up a picture, and its result tells
 * whether the drawn image changed.
 */
#include "menubar/HaloMenuHeaderView.h"

#include <algorithm>

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include "halo/avatar/AvatarImageCache.h"
#include "halo/cards/shared/HaloAvatar.h"
#include "halo/cards/shared/HaloWho.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuFonts.h"
#include "menubar/HaloMenuTextBlock.h"

namespace ruzovired {

namespace {

constexpr int headerTop = 6;
constexpr int headerBottom = 8;
constexpr int headerInset = 14;
constexpr int headerAvatar = 20;
constexpr int headerTextWidth = 244;

const QFont& headerNameFont() {
    return HaloMenuFonts::font(HaloMenuFonts::Role::title);
}

const QFont& headerSubtitleFont() {
    return HaloMenuFonts::font(HaloMenuFonts::Role::caption);
}

// A one-line label's height, line spacing included, as the toolkit's labels measure it.
int headerLineHeight(const QFont& font, const QString& text) {
    return int(HaloMenuTextBlock(text, font, 2000).height());
}

}  // namespace

// nameHeight_ is measured from name_, so the class has to declare name_ before it.
HaloMenuHeaderView::HaloMenuHeaderView(const std::optional<RuzoviredIdentity>& identity,
                                       const std::optional<std::string>& workspaceName)
    : name_(QString::fromStdString(HaloMenu::headerName(identity, workspaceName))),
      initials_(QString::fromStdString(HaloMenu::initials(identity, workspaceName))),
      avatarUrl_(identity ? identity->avatarUrl : std::nullopt),
      nameHeight_(headerLineHeight(headerNameFont(), name_)) {
    if (const auto line = subtitle(identity, workspaceName)) {
        subtitle_ = QString::fromStdString(*line);
        subtitleHeight_ = headerLineHeight(headerSubtitleFont(), *subtitle_);
    }
    // The taller of avatar and text decides. A name of 16 and a subtitle of 14 give 6 + 30 + 8 =
    // 44; a name of 16 alone gives way to the avatar, 6 + 20 + 8 = 34.
    height_ = headerTop + std::max(headerAvatar, nameHeight_ + subtitleHeight_) + headerBottom;
}

std::optional<std::string> HaloMenuHeaderView::subtitle(const std::optional<RuzoviredIdentity>& identity,
                                                        const std::optional<std::string>& workspaceName) {
    const auto who = HaloWho::make(identity, workspaceName);
    // A line equal to the name above it is dropped, so the same text is not shown twice.
    if (!who || who->line == HaloMenu::headerName(identity, workspaceName))
        return std::nullopt;
    return who->line;
}

bool HaloMenuHeaderView::loadAvatar(AvatarImageCache& avatars) {
    auto image = avatars.image(avatarUrl_);
    // When the cache has no image, an avatar already held stays. The same picture again, told by
    // its cache key, counts as no change.
    if (!image || (avatar_ && avatar_->cacheKey() == image->cacheKey()))
        return false;
    avatar_ = std::move(image);
    return true;
}

void HaloMenuHeaderView::paint(QPainter& painter, const QRectF& rect, const QWidget* scheme) const {
    const double content = rect.height() - headerTop - headerBottom;
    const double top = rect.top() + headerTop;
    HaloAvatar::paint(
        painter,
        QRectF(rect.left() + headerInset, top + (content - headerAvatar) / 2, headerAvatar, headerAvatar),
        initials_, avatar_, HaloAvatar::Style::accent, scheme);
    const double left = rect.left() + headerInset + headerAvatar + 8;
    const double width = rect.right() - headerInset - left;
    // Alone, the name takes the avatar's height and centres in it, as a one-line label would.
    const double nameHeight = subtitle_ ? nameHeight_ : std::max<double>(nameHeight_, content);
    // In a row taller than needed, the text is centred as one block: with 40 of content height and
    // 16 + 14 of text, it starts 5 below the top. The maximum keeps it from starting above the top
    // when the row is too low.
    double y = top + std::max(0.0, (content - nameHeight - subtitleHeight_) / 2);
    // Font and pen are changed below, so the caller's painter state is saved and put back at the
    // end.
    painter.save();
    const QFont& nameFont = headerNameFont();
    painter.setFont(nameFont);
    painter.setPen(LibraryPalette::content().resolved(scheme));
    painter.drawText(QRectF(left, y, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, headerTextWidth));
    y += nameHeight;
    if (subtitle_) {
        const QFont& font = headerSubtitleFont();
        painter.setFont(font);
        painter.setPen(LibraryPalette::contentMuted().resolved(scheme));
        // The subtitle is shortened in the middle, which keeps both its beginning and its end
        // readable, while the name loses its end.
        painter.drawText(QRectF(left, y, width, subtitleHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(*subtitle_, Qt::ElideMiddle, headerTextWidth));
    }
    painter.restore();
}

}  // namespace ruzovired
