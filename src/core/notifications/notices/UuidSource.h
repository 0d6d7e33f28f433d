#pragma once

#include <functional>

#include "support/Uuid.h"

namespace ruzovired {

// Where notices that may pile up take their fresh identifiers; tests hand in fixed ones.
using UuidSource = std::function<Uuid()>;

inline UuidSource randomUuids() {
    return [] { return Uuid::random(); };
}

}  // namespace ruzovired
