/*
 * Defines the cards' shared destructor, which does no cleanup of its own.
 */
#include "halo/cards/HaloCard.h"

namespace ruzovired {

HaloCard::~HaloCard() = default;

}  // namespace ruzovired
