/*
 * Holds the card's fonts as function-local statics, so each is built at its first call and then
 * shared by reference.
 */
#include "halo/cards/meeting/HaloMeetingCardFonts.h"

#include "chrome/KitFonts.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired::HaloMeetingCardFonts {

using KitFonts::Weight;

const QFont& briefFont() {
    static const QFont font = KitFonts::font(12.5);
    return font;
}

const QFont& joinedFont() {
    static const QFont font = KitFonts::font(12, Weight::semibold);
    return font;
}

const QFont& countFont() {
    return HaloChrome::countdown();
}

const QFont& actionFont() {
    static const QFont font = KitFonts::font(13, Weight::semibold);
    return font;
}

// Regular and strong runs share the size 12.5 and differ in weight and colour. Change both sizes
// together, or strong words will stand out in height within a line.
HaloParagraph::Style paragraphStyle() {
    static const QFont strong = KitFonts::font(12.5, Weight::semibold);
    return {briefFont(), LibraryPalette::contentMuted(), strong, LibraryPalette::content(), 4};
}

}  // namespace ruzovired::HaloMeetingCardFonts
