#pragma once

#include <optional>
#include <variant>

#include "updates/UpdateFetchError.h"
#include "updates/UpdateVerificationError.h"

namespace ruzovired::testing {

// Why a fetch or download failed, whichever of the two errors it threw.
using UpdateFailureCase = std::variant<UpdateFetchError::Case, UpdateVerificationError::Case>;

// The failure the call threw; nothing when it returned.
template <class Call>
std::optional<UpdateFailureCase> updateFailureOf(Call&& call) {
    try {
        call();
    } catch (const UpdateFetchError& error) {
        return UpdateFailureCase(error.which());
    } catch (const UpdateVerificationError& error) {
        return UpdateFailureCase(error.which());
    }
    return std::nullopt;
}

}  // namespace ruzovired::testing
