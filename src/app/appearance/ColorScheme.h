#pragma once

namespace ruzovired {

// The colour scheme a widget is drawn in.
enum class ColorScheme { light, dark };

}  // namespace ruzovired
