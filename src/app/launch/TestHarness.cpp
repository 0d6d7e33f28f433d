/*
 * Holds one unsynchronised process-wide flag, false until a caller sets it.
 */
#include "launch/TestHarness.h"

namespace ruzovired::TestHarness {

namespace {
bool testHarnessRunning = false;
}  // namespace

void setRunning(bool running) {
    testHarnessRunning = running;
}

bool isRunning() {
    return testHarnessRunning;
}

}  // namespace ruzovired::TestHarness
