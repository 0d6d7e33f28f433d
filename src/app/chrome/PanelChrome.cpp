/*
 * Makes each shared font at its first request and returns that same object afterwards, so its
 * point size stays fixed.
 */
#include "chrome/PanelChrome.h"

#include "chrome/KitFonts.h"

namespace ruzovired::PanelChrome {

const QFont& title() {
    static const QFont font = KitFonts::font(13.04, KitFonts::Weight::semibold);
    return font;
}

const QFont& sectionLabel() {
    static const QFont font = KitFonts::font(9.5, KitFonts::Weight::bold);
    return font;
}

}  // namespace ruzovired::PanelChrome
