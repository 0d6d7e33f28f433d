/*
 * Builds the status menu's fonts on first use and returns them by role.
 */
#include "menubar/HaloMenuFonts.h"

#include <array>

#include "chrome/KitFonts.h"

namespace ruzovired::HaloMenuFonts {

const QFont& font(Role role) {
    // The order must follow Role, whose value is the index.
    static const std::array<QFont, 5> fonts{KitFonts::font(12.5, KitFonts::Weight::semibold),
                                            KitFonts::font(12), KitFonts::monospacedDigits(12),
                                            KitFonts::font(11.5), KitFonts::font(11)};
    return fonts[static_cast<std::size_t>(role)];
}

}  // namespace ruzovired::HaloMenuFonts
