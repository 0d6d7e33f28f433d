#pragma once

#include <functional>

class QObject;

namespace ruzovired {

// The screens' changes as Qt signals them: a screen added, removed or made primary, and every
// screen's geometry, usable area (panels and docks) and scale. Main thread only.
namespace QtScreenSignals {

// Calls `changed` on the main thread at each change, for as long as `context` lives; screens added
// later are followed too.
void follow(QObject& context, std::function<void()> changed);

}  // namespace QtScreenSignals

}  // namespace ruzovired
