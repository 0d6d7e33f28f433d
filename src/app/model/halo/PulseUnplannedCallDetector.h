#pragma once

#include <memory>

#include "meetings/calls/UnplannedCallDetector.h"

namespace ruzovired {

// The unplanned-call detector over the sound server's clients, read on the detector's own queue,
// with the system's capture clock. Any thread; throws nothing.
std::shared_ptr<UnplannedCallDetector> makePulseUnplannedCallDetector(UnplannedCallDetector::Hooks hooks);

}  // namespace ruzovired
