/*
 * Hands the choice to the one AppearanceService, which ignores a value it already holds.
 */
#include "appearance/AppearanceApplier.h"

#include "appearance/AppearanceService.h"

namespace ruzovired::AppearanceApplier {

void apply(RuzoviredAppearance appearance) {
    AppearanceService::instance().setApplicationAppearance(appearance);
}

}  // namespace ruzovired::AppearanceApplier
