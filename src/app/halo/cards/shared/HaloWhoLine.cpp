/*
 * Shows who a recording belongs to and when consent was given, under a rule. A new value and a
 * change in the avatar cache both end in `refresh`, which rebuilds the texts, picture and
 * visibility from the stored value. The line therefore stays hidden until a value with something
 * to show arrives.
 */
#include "halo/cards/shared/HaloWhoLine.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/PanelRule.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloWho.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryFormat.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

// The children start without a parent; adding the row to the column, which is installed on this
// widget, makes them its children.
HaloWhoLine::HaloWhoLine(AvatarImageCache* avatars, QWidget* parent)
    : QWidget(parent),
      avatars_(avatars),
      avatar_(new HaloAvatar(QString(), 18, std::nullopt, HaloAvatar::Style::accent)),
      account_(new HaloElidedLabel(HaloChrome::who(), LibraryPalette::contentMuted(), Qt::ElideMiddle)),
      acknowledged_(new HaloElidedLabel(HaloChrome::who(), LibraryPalette::statusOkInk())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelRule);
    column->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);
    row->addWidget(account_, 1, Qt::AlignVCenter);
    row->addStretch(0);
    acknowledged_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(acknowledged_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    if (avatars_) {
        // The cache may report before a value is set; `refresh` then returns at once.
        connect(avatars_, &AvatarImageCache::imagesChanged, this, &HaloWhoLine::refresh);
    }
    setVisible(false);
}

// Has to agree with what `refresh` shows: the acknowledgement or the account part alone is enough
// to keep the line visible.
bool HaloWhoLine::isShown(const Value& value) {
    return value.acknowledgedAt || HaloWho::make(value.identity, value.workspaceName);
}

std::optional<std::string> HaloWhoLine::acknowledgement(const Value& value) {
    if (!value.acknowledgedAt) {
        return std::nullopt;
    }
    return "Consent acknowledged " + LibraryFormat::clockTime(*value.acknowledgedAt, value.calendar);
}

void HaloWhoLine::setValue(Value value) {
    value_ = std::move(value);
    refresh();
}

void HaloWhoLine::refresh() {
    if (!value_) {
        return;
    }
    const auto who = HaloWho::make(value_->identity, value_->workspaceName);
    if (who) {
        std::optional<QImage> image;
        // Without a cache or an identity the avatar gets no picture. A workspace name alone still
        // yields initials and a line.
        if (avatars_ && value_->identity) {
            image = avatars_->image(value_->identity->avatarUrl);
        }
        avatar_->setValue(QString::fromStdString(who->initials), value_->avatarDiameter, std::move(image),
                          value_->avatarStyle);
        account_->setText(QString::fromStdString(who->line));
    }
    // Without an account the old avatar and text are left as they were, so hiding them is what
    // keeps a former account off the screen.
    avatar_->setVisible(who.has_value());
    account_->setVisible(who.has_value());
    const auto acknowledged = acknowledgement(*value_);
    acknowledged_->setText(QString::fromStdString(acknowledged.value_or("")));
    acknowledged_->setVisible(acknowledged.has_value());
    // Hides the whole widget, rule included, when neither part has content.
    setVisible(isShown(*value_));
}

}  // namespace ruzovired
