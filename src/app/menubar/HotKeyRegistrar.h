#pragma once

#include <functional>
#include <string>

namespace ruzovired {

// Registers global key chords with the desktop. Main thread only; a chord stays registered for
// the process.
class HotKeyRegistrar {
  public:
    virtual ~HotKeyRegistrar() = default;

    // False when the chord could not be registered (another application holds it).
    virtual bool registerChord(const std::string& chord, std::function<void()> handler) = 0;
    // False when this desktop session passes no global chord to the application at all.
    virtual bool isAvailable() const = 0;
};

}  // namespace ruzovired
