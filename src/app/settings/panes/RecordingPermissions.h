#pragma once

#include <functional>

namespace ruzovired {

// The three grants the recorder needs, as last read, with the actions that ask for each. The flags
// default to not granted and the actions to doing nothing. A plain value.
struct RecordingPermissions {
    bool microphoneGranted = false;
    bool systemAudioGranted = false;
    bool notificationsGranted = false;
    std::function<void()> onGrantMicrophone;
    // Asks for call audio, or opens the desktop's page for it.
    std::function<void()> onGrantSystemAudio;
    std::function<void()> onGrantNotifications;
};

}  // namespace ruzovired
