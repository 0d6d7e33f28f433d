/*
 * Runs the injected launch steps in a fixed order and gathers what they decide in one Result. A
 * step that ends the launch sets exitStatus and returns at once, so an unset exitStatus means the
 * launch goes on. The Info.plist path is located once and passed to the diagnostics, the check and
 * the reader of the dictionary. `production` binds the steps to the real process, while
 * chooseDisplayPlatform stands apart and touches nothing but two environment variables.
 */
#include "launch/LaunchSequence.h"

#include <unistd.h>

#include <QtGlobal>
#include <iostream>

#include "configuration/AppEnvironment.h"
#include "configuration/InfoPlist.h"
#include "configuration/InfoPlistValidation.h"
#include "configuration/UpdateChannel.h"
#include "diagnostics/DiagnosticsInstaller.h"
#include "diagnostics/RotatingFileLog.h"
#include "launch/InstanceForwarder.h"
#include "launch/OpenedURLs.h"
#include "settings/JsonUserDefaults.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderProbe.h"
#include "storage/StoreDirectoryProtection.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// A missing path and a file that fails with InfoPlistError give the same empty answer, so callers
// have one case to handle; other exceptions pass through.
std::optional<PlistDictionary> launchDictionary(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return std::nullopt;
    }
    try {
        return InfoPlist::load(*file);
    } catch (const InfoPlistError&) {
        return std::nullopt;
    }
}

// The text is copied out, so it outlives the dictionary that the entry pointer looks into.
std::optional<std::string> launchText(const std::optional<PlistDictionary>& dictionary,
                                      std::string_view key) {
    const auto* text = dictionary ? plistEntry<std::string>(*dictionary, key) : nullptr;
    return text == nullptr ? std::nullopt : std::optional<std::string>(*text);
}

// Covers the Chosen state alone; without a defaults file, or with another state, it does nothing.
void protectChosenRecordingsFolder() {
    const auto defaultsFile = JsonUserDefaults::standardFile();
    if (!defaultsFile) {
        return;
    }
    const JsonUserDefaults defaults(*defaultsFile);
    const auto folder = RecordingsFolder::current(defaults, RecordingsFolderProbe::live());
    if (const auto* chosen = std::get_if<RecordingsFolder::Chosen>(&folder.value())) {
        StoreDirectoryProtection::protectRecordingStore(chosen->url);
    }
}

}  // namespace

LaunchSequence::Result LaunchSequence::run(const std::vector<std::string>& arguments) const {
    Result result;
    // Tested before the election, so a snapshot renders even while another instance runs and hands
    // nothing to it.
    if (runSnapshot && runSnapshot(arguments)) {
        result.exitStatus = 0;
        return result;
    }
    // Read before the election because both outcomes need them: a later launch forwards them,
    // another keeps them in the result.
    result.urls = OpenedURLs::fromArguments(arguments);
    InstanceElection election = elect();
    if (election.role() == InstanceElection::Role::later) {
        const bool handed = forward(*election.socketPath(), result.urls);
        if (!handed) {
            // The cast drops fractions of a second: a limit of 2,500 ms would read as 2 s.
            SystemLog("instance")
                .error("instance: the running instance did not answer within " +
                       std::to_string(
                           std::chrono::duration_cast<std::chrono::seconds>(InstanceForwarder::answerLimit)
                               .count()) +
                       " s");
        }
        result.exitStatus = handed ? 0 : 1;
        return result;
    }
    // Moved into the result so that the election outlives this call; the local one must not be
    // used below.
    result.election.emplace(std::move(election));

    const auto infoPlist = locateInfoPlist();
    // Installed before the check below, so a refused launch already has its diagnostics.
    installDiagnostics(infoPlist);
    if (const auto reason = InfoPlistValidation::failure(infoPlist)) {
        const std::string refusal = InfoPlistValidation::refusal(*reason);
        writeStandardError(refusal + "\n");
        SystemLog("diagnostics").fault(refusal);
        result.exitStatus = 1;
        return result;
    }
    const auto dictionary = launchDictionary(infoPlist);
    if (dictionary) {
        try {
            result.environment = AppEnvironment::from(*dictionary);
        } catch (const std::exception&) {
            // Validated above: a dictionary that passed has a configuration.
        }
    }
    if (UpdateChannel::isTestBuild(dictionary ? &*dictionary : nullptr)) {
        writeStandardError("OrvikRuzovired: updater off: test build (" + std::string(UpdateChannel::infoKey) +
                           ")\n");
    }
    // A failed protection is reported and the launch goes on, with exitStatus still unset.
    try {
        protectRecordingFolders();
    } catch (const std::exception& error) {
        writeStandardError("OrvikRuzovired: protectRecordingStore failed: " + std::string(error.what()) +
                           "\n");
    }
    return result;
}

LaunchSequence LaunchSequence::production(std::function<bool(const std::vector<std::string>&)> runSnapshot) {
    LaunchSequence steps;
    steps.runSnapshot = std::move(runSnapshot);
    steps.elect = [] { return InstanceElection::electFromEnvironment(); };
    steps.forward = [](const std::filesystem::path& socket, const std::vector<std::string>& urls) {
        return InstanceForwarder::forward(socket, urls);
    };
    steps.locateInfoPlist = [] {
        std::error_code failed;
        // The link names the running binary whatever the working directory or argv[0]; for
        // /opt/app/bin/tool, `locate` gets /opt/app/bin. The error_code turns a failed read into
        // no Info.plist instead of an exception.
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", failed);
        return failed ? std::nullopt : InfoPlist::locate(executable.parent_path());
    };
    steps.installDiagnostics = [](const std::optional<std::filesystem::path>& infoPlist) {
        const auto dictionary = launchDictionary(infoPlist);
        DiagnosticsInstaller::Setup setup;
        setup.logsDirectory = RotatingFileLog::defaultDirectory();
        setup.shortVersion = launchText(dictionary, InfoPlistKey::shortVersion);
        setup.bundleVersion = launchText(dictionary, InfoPlistKey::bundleVersion);
        DiagnosticsInstaller::install(setup);
    };
    steps.writeStandardError = [](std::string_view text) { std::cerr << text << std::flush; };
    steps.protectRecordingFolders = [] {
        StoreDirectoryProtection::protectRecordingStore(RecordingStore::defaultRoot());
        protectChosenRecordingsFolder();
    };
    return steps;
}

void LaunchSequence::chooseDisplayPlatform() {
    // An empty QT_QPA_PLATFORM counts as no choice and becomes xcb, whereas below an empty
    // QT_XCB_NO_MITSHM counts as set and is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // While recording, the tray's breathing and the Halo's pulse repaint a few pixels 30 times a
    // second each. Through shared memory every repaint first waits for the X server to have read the
    // last one (a round trip, and a completion event on the X thread); a few kilobytes copied
    // through the connection cost less. A choice the user made stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

}  // namespace ruzovired
