#pragma once

#include "health/PreMeetingInputs.h"

namespace ruzovired {

// Inputs from five flags: call audio authorized or denied, no repair, a fast probe,
// 200,000,000,000 of 500,000,000,000 bytes free, a one-hour meeting, notifications granted and
// the folder available.
PreMeetingInputs preMeetingInputsFive(bool mic, bool capture, bool paired, bool orgEnabled, bool asrHold);

}  // namespace ruzovired
