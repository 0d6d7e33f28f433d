#include "chrome/KitResources.h"

#include <QtCore/QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void orvikInitializeKitResources() {
    Q_INIT_RESOURCE(kit);
}

namespace ruzovired::KitResources {

void initialize() {
    static const bool initialized = [] {
        orvikInitializeKitResources();
        return true;
    }();
    (void)initialized;
}

}  // namespace ruzovired::KitResources
