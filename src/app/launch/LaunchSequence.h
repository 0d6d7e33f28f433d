#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/AppEnvironment.h"
#include "launch/InstanceElection.h"

namespace ruzovired {

// The launch up to the event loop, in order: the snapshot mode, the single-instance check (a later
// launch hands its URLs to the running one and ends), diagnostics, the Info.plist check (a refusal
// ends the launch with status 1), the updater decision and the protection of the recordings
// folders. A value of injected steps, run once on the main thread before any Qt object exists;
// only the refusal ends the process with an error of its own making.
struct LaunchSequence {
    // What run() decided.
    struct Result {
        // Set when the process ends here with this status.
        std::optional<int> exitStatus;
        // The election of a launch that goes on.
        std::optional<InstanceElection> election;
        // The URLs this launch was opened with, for the running instance to handle.
        std::vector<std::string> urls;
        // The configuration of a launch that goes on.
        std::optional<AppEnvironment> environment;
    };

    // Renders the snapshot when the arguments ask for it; true when it did.
    std::function<bool(const std::vector<std::string>& arguments)> runSnapshot;
    std::function<InstanceElection()> elect;
    // Hands the URLs to the running instance; true when it answered.
    std::function<bool(const std::filesystem::path& socket, const std::vector<std::string>& urls)> forward;
    // The bundle's Info.plist; nothing when there is none.
    std::function<std::optional<std::filesystem::path>()> locateInfoPlist;
    std::function<void(const std::optional<std::filesystem::path>& infoPlist)> installDiagnostics;
    std::function<void(std::string_view text)> writeStandardError;
    // Protects the default and a chosen recordings folder; throws what the protection throws.
    std::function<void()> protectRecordingFolders;

    Result run(const std::vector<std::string>& arguments) const;

    // The steps of this process: the executable's folder for the Info.plist, the snapshot entry given.
    static LaunchSequence production(std::function<bool(const std::vector<std::string>&)> runSnapshot);

    // The desktop's platform: X11 (XWayland under Wayland) unless the user chose one, its windows'
    // pixels copied through the X connection rather than shared memory unless the user chose
    // otherwise (QT_XCB_NO_MITSHM). Call before the application object exists.
    static void chooseDisplayPlatform();
};

}  // namespace ruzovired
