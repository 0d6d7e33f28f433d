/*
 * Gives the enumerator's own spelling as a view of a string literal, which stays valid throughout
 * the program; other values give "unknown".
 */
#include "auth/PairingState.h"

namespace ruzovired {

std::string_view caseName(PairingState state) {
    switch (state) {
        case PairingState::unpaired:
            return "unpaired";
        case PairingState::paired:
            return "paired";
        case PairingState::refreshing:
            return "refreshing";
        case PairingState::repairRequired:
            return "repairRequired";
    }
    return "unknown";
}

}  // namespace ruzovired
