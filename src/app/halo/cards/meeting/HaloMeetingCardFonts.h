#pragma once

#include <QtGui/QFont>

#include "halo/cards/shared/HaloParagraph.h"

namespace ruzovired::HaloMeetingCardFonts {

// The meeting card's own fonts, built once on first use. Main thread only.
const QFont& briefFont();   // 12.5 regular: the brief, the disclosure, the first-meeting sentence
const QFont& joinedFont();  // 12 semibold: where the user already is
const QFont& countFont();   // 34 medium, monospaced digits: the countdown in the row
const QFont& actionFont();  // 13 semibold: the consent answers and the split button's title
// Brief paragraphs: `briefFont` in the muted colour with 4 px between lines; strong runs semibold
// in the content colour.
HaloParagraph::Style paragraphStyle();

}  // namespace ruzovired::HaloMeetingCardFonts
