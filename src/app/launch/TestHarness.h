#pragma once

namespace ruzovired {

// Whether this process is one of the application's test programs: their main sets it, and windows
// that must never pop up during a test run (the client-too-old window) stay shut while it is set.
// Main thread only.
namespace TestHarness {

void setRunning(bool running);
bool isRunning();

}  // namespace TestHarness

}  // namespace ruzovired
