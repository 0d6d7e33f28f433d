#pragma once

#include <memory>

namespace ruzovired {

// The application's software updater, started once at launch. Holds update installs and scheduled
// checks while a recording runs. Main thread only. No updater is built yet, so `shared` answers
// nothing and every caller goes on without one.
class Updater {
  public:
    virtual ~Updater() = default;

    static std::shared_ptr<Updater> shared() { return nullptr; }

    virtual void recordingStateChanged(bool isRecording) = 0;
};

}  // namespace ruzovired
