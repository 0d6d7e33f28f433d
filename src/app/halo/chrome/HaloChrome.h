#pragma once

#include <QtGui/QFont>

namespace ruzovired::HaloChrome {

// The fonts of every Halo card, built once on first use. Sizes in logical pixels; the digit-aligned
// ones use the monospaced family.
const QFont& title();       // 13.04 semibold, the panel title itself
const QFont& meta();        // 11.76, monospaced digits
const QFont& disclosure();  // 12.5
const QFont& who();         // 11.5
const QFont& countdown();   // 34 medium, monospaced
const QFont& clock();       // 13 medium, monospaced
const QFont& chip();        // 11.5 semibold, monospaced digits
const QFont& item();        // 12.5
const QFont& itemByline();  // 11
const QFont& itemLink();    // 11.5

}  // namespace ruzovired::HaloChrome
