/*
 * Each call makes a new card without a parent, owned by the caller.
 */
#include "halo/doubles/StandInCardFactory.h"

#include "halo/doubles/StandInCard.h"

namespace ruzovired {

std::unique_ptr<HaloCard> StandInCardFactory::make(HaloRootKind kind) {
    return std::make_unique<StandInCard>(kind);
}

}  // namespace ruzovired
