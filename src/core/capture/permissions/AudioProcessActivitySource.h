#pragma once

#include <optional>
#include <set>
#include <string>

namespace ruzovired {

// Which applications use audio right now, by identity (application id, else portal app id, else
// process binary). Identities are other programs' text: compared, never used as a path or command.
// The plain reads answer an empty set when the server cannot be read; callers that must tell a
// failure from silence use the optional read.
class AudioProcessActivitySource {
  public:
    virtual ~AudioProcessActivitySource() = default;
    // Applications playing audio.
    virtual std::set<std::string> activeOutputBundleIDs() = 0;
    // Applications capturing audio from an input (a recording of an output's monitor is not input).
    virtual std::set<std::string> activeInputBundleIDs() = 0;
    // The same, or nothing when the sound server could not be read (no server, a failed connection,
    // a query that errored or ran out of time). An empty set is a reading: nothing captures input.
    virtual std::optional<std::set<std::string>> readActiveInputBundleIDs() = 0;
};

}  // namespace ruzovired
