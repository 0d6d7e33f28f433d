#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruzovired {

// The application's appearance: follow the system, or always light or dark.
enum class RuzoviredAppearance { system, light, dark };

inline constexpr std::array<RuzoviredAppearance, 3> kAllRuzoviredAppearances = {
    RuzoviredAppearance::system, RuzoviredAppearance::light, RuzoviredAppearance::dark};

std::string_view rawValue(RuzoviredAppearance appearance);
std::optional<RuzoviredAppearance> ruzoviredAppearanceFromRawValue(std::string_view raw);

}  // namespace ruzovired
