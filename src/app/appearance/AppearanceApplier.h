#pragma once

#include "settings/RuzoviredAppearance.h"

namespace ruzovired {

// Sets the application's appearance (system, light or dark) on the kit's appearance service, which
// repaints every widget. Main thread only.
namespace AppearanceApplier {

void apply(RuzoviredAppearance appearance);

}  // namespace AppearanceApplier

}  // namespace ruzovired
