#pragma once

#include <string>

#include "halo/surface/HaloUpdatedNote.h"

namespace ruzovired {

// The update note's words and layout choice. Plain functions.
namespace HaloUpdatedText {

// "Orvik updated to " and the version, unchanged.
std::string headline(const std::string& version);
// The headline alone without lines; else the headline, "What’s new" and each line, joined by ". ".
std::string accessibilityLabel(const HaloUpdatedNote& note);
// A note with lines is the 392 px card with its hairline; without, the one-line row.
bool showsCard(const HaloUpdatedNote& note);

}  // namespace HaloUpdatedText

}  // namespace ruzovired
