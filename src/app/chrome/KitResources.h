#pragma once

namespace ruzovired::KitResources {

// Makes the kit's compiled resources (fonts, fontconfig file, symbols) available under ":/kit".
// Idempotent; callable before any application object exists.
void initialize();

}  // namespace ruzovired::KitResources
