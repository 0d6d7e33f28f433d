/*
 * Maps the appearance to and from its text, with the spellings kept in one switch.
 */
#include "settings/RuzoviredAppearance.h"

namespace ruzovired {

std::string_view rawValue(RuzoviredAppearance appearance) {
    switch (appearance) {
        case RuzoviredAppearance::system:
            return "system";
        case RuzoviredAppearance::light:
            return "light";
        case RuzoviredAppearance::dark:
            return "dark";
    }
    return "system";
}

std::optional<RuzoviredAppearance> ruzoviredAppearanceFromRawValue(std::string_view raw) {
    // Compares whole texts, case included: "dark" is found, "Dark" is not, and the caller picks
    // the fallback.
    for (auto appearance : kAllRuzoviredAppearances) {
        if (rawValue(appearance) == raw) {
            return appearance;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
