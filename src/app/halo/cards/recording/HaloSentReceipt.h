#pragma once

#include <string>

namespace ruzovired {

// The words of the receipt shown after a recording was handed off (saved: after the classify card
// was saved). Plain functions.
namespace HaloSentReceipt {

// "Saved · Sent to Orvik" or "Sent to Orvik".
std::string title(bool saved);
// "notes in a few minutes · recording stays on this computer".
std::string secondLine();
// The title, ". " and the second line.
std::string accessibilityLabel(bool saved);

}  // namespace HaloSentReceipt

}  // namespace ruzovired
