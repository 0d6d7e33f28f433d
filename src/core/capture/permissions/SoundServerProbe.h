#pragma once

namespace ruzovired {

// Whether the sound server accepts this application's connection: the one reading of "permission"
// there is for the microphone and for recording what the outputs play.
class SoundServerProbe {
  public:
    virtual ~SoundServerProbe() = default;
    virtual bool isReachable() = 0;
};

}  // namespace ruzovired
