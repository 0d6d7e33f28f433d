#pragma once

#include <set>
#include <string>

namespace ruzovired {

// Which applications use audio right now, by identity (application id, else portal app id, else
// process binary). Identities are other programs' text: compared, never used as a path or command.
class AudioProcessActivitySource {
  public:
    virtual ~AudioProcessActivitySource() = default;
    // Applications playing audio.
    virtual std::set<std::string> activeOutputBundleIDs() = 0;
    // Applications capturing audio from an input (a recording of an output's monitor is not input).
    virtual std::set<std::string> activeInputBundleIDs() = 0;
};

}  // namespace ruzovired
