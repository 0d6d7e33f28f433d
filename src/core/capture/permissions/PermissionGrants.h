#pragma once

#include <memory>
#include <optional>

#include "capture/permissions/AudioCaptureAuthorization.h"
#include "capture/permissions/SettingsLauncher.h"

namespace ruzovired {

class SoundServerProbe;
class StartedTapLatch;

// For the microphone and for system-audio recording: whether to ask, to do nothing, or to send the
// user to the sound settings; and the two requests. The sound server has no per-application
// permission, so every answer comes at once from whether it accepts a connection.
class PermissionGrants {
  public:
    class Route {
      public:
        enum class Kind { openSettings, alreadyGranted, prompt };

        static Route openSettings(SettingsLauncher launcher) {
            return Route(Kind::openSettings, std::move(launcher));
        }
        static Route alreadyGranted() { return Route(Kind::alreadyGranted, std::nullopt); }
        static Route prompt() { return Route(Kind::prompt, std::nullopt); }

        Kind kind() const { return kind_; }
        // The launcher of openSettings.
        const std::optional<SettingsLauncher>& launcher() const { return launcher_; }
        bool operator==(const Route&) const = default;

      private:
        Route(Kind kind, std::optional<SettingsLauncher> launcher)
            : kind_(kind), launcher_(std::move(launcher)) {}

        Kind kind_;
        std::optional<SettingsLauncher> launcher_;
    };

    // `settings` opens the sound settings; without one a refusal is answered with prompt.
    PermissionGrants(std::shared_ptr<SoundServerProbe> server, std::optional<SettingsLauncher> settings,
                     const StartedTapLatch& latch);
    // On the sound server, with the sound settings found on PATH and the process's latch.
    static PermissionGrants makeSystem(std::shared_ptr<SoundServerProbe> server);

    // Nothing is ever left undecided.
    bool microphoneDecided() const { return true; }
    Route microphoneRoute() const;
    bool requestMicrophone() const;
    Route systemAudioRoute() const;
    Route systemAudioRoute(AudioCaptureAuthorization authorization) const;
    bool requestSystemAudio() const;
    const std::optional<SettingsLauncher>& microphoneSettingsLauncher() const { return settings_; }
    const std::optional<SettingsLauncher>& systemAudioSettingsLauncher() const { return settings_; }

  private:
    Route refused() const;

    std::shared_ptr<SoundServerProbe> server_;
    std::optional<SettingsLauncher> settings_;
    const StartedTapLatch* latch_;
};

}  // namespace ruzovired
