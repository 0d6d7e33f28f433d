#pragma once

#include <memory>
#include <vector>

#include <QtCore/QString>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"

class QMenu;

namespace ruzovired {

// The meeting card's chevron menu from its rows: every item enabled, separators as separators, a
// row with a subtitle as a two-line item. A chosen item runs its row's action once. Titles are
// plain text ("&" is no mnemonic). Main thread only.
namespace HaloMeetingCardMenu {

std::unique_ptr<QMenu> build(const std::vector<HaloMeetingCardTexts::MenuEntry>& entries);
// A title as a menu shows it literally.
QString literalTitle(const std::string& title);

}  // namespace HaloMeetingCardMenu

}  // namespace ruzovired
