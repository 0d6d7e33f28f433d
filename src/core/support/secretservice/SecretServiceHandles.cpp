/*
 * Builds the item schema once, on the first call, as a function-local static, so the returned
 * pointer stays valid and callers must not free it.
 */
#include "support/secretservice/SecretServiceHandles.h"

namespace ruzovired::secretservice {

const SecretSchema* schema() {
    static const SecretSchema instance = [] {
        SecretSchema s{};
        s.name = "ai.brenvale.ruzovired";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &instance;
}

}  // namespace ruzovired::secretservice
