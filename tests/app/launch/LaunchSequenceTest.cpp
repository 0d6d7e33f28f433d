/*
 * Runs the launch sequence against scripted steps and checks which steps ran, in what order, and
 * what the launch answered. The fixture fills the step functions of one `LaunchSequence` with
 * lambdas that append a name to `ran`. A test then sets flags or rewrites the Info.plist, calls
 * `run` and reads the result beside `ran`, `forwarded` and `standardError`. The election is the
 * real one, over a temporary directory of the test. The last fixture covers the choice of display
 * platform, which works through process-wide environment variables and so saves and restores them.
 */
#include "launch/LaunchSequence.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include "LaunchTestPlist.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"

namespace ruzovired {
namespace {

// Every step recorded, in the order it ran.
class LaunchSequenceSteps : public ::testing::Test {
  protected:
    // The lambdas capture `this` and write to members declared after `steps`. That holds because
    // the constructor's body starts once every member exists, and because the steps run later,
    // from `run`.
    LaunchSequenceSteps() {
        steps.runSnapshot = [this](const std::vector<std::string>& arguments) {
            ran.push_back("snapshot");
            // True ends the launch with status 0, false lets it go on to the election. The answer
            // depends on the arguments alone, so a test picks the mode by what it passes to `run`.
            return std::find(arguments.begin(), arguments.end(), "--snapshot") != arguments.end();
        };
        steps.elect = [this] {
            ran.push_back("elect");
            // Elects over this test's own directory, so the first launch in it gets the role
            // `first` unless the test has elected another before.
            return InstanceElection::elect(runtime.path());
        };
        steps.forward = [this](const std::filesystem::path&, const std::vector<std::string>& urls) {
            ran.push_back("forward");
            forwarded = urls;
            return forwardAnswered;
        };
        // Leaves no entry in `ran`, so the expected orders below say nothing about when the plist
        // is looked up.
        steps.locateInfoPlist = [this]() -> std::optional<std::filesystem::path> { return plist; };
        steps.installDiagnostics = [this](const std::optional<std::filesystem::path>&) {
            ran.push_back("diagnostics");
        };
        // Appends, so a test comparing the whole text also notices a second message or a message
        // that should not be there.
        steps.writeStandardError = [this](std::string_view text) { standardError += text; };
        steps.protectRecordingFolders = [this] {
            ran.push_back("protect");
            if (protectionFails) {
                // The exception's text is what the test later finds at the end of the reported
                // line.
                throw std::runtime_error("folder gone");
            }
        };
        // A valid plist is the starting point; a test that needs another one overwrites it before
        // calling `run`.
        writePlist(testing::launchTestPlist(true));
    }

    // Opening the stream truncates the file, so a second call replaces the first plist. The
    // temporary stream closes at the end of the statement, so the text is on disk before `run`
    // reads it.
    void writePlist(const std::string& text) { std::ofstream(plist) << text; }

    testing::TempDir runtime;
    testing::TempDir bundle;
    testing::LogCapture logs;
    // Initialised from `bundle`, so it has to stay declared after it.
    std::filesystem::path plist = bundle / "Info.plist";
    LaunchSequence steps;
    std::vector<std::string> ran;
    std::vector<std::string> forwarded;
    std::string standardError;
    bool forwardAnswered = true;
    bool protectionFails = false;
};

TEST_F(LaunchSequenceSteps, aValidLaunchRunsEveryStepInOrderAndKeepsItsOwnURLs) {
    const auto result = steps.run({"OrvikRuzovired", "orvik://auth-callback?code=x"});
    // An empty `exitStatus` means the launch goes on; a value means the process should end with
    // it. The first argument is the program's name and does not turn up in `urls`.
    EXPECT_FALSE(result.exitStatus);
    EXPECT_EQ(ran, (std::vector<std::string>{"snapshot", "elect", "diagnostics", "protect"}));
    ASSERT_TRUE(result.election);
    EXPECT_EQ(result.election->role(), InstanceElection::Role::first);
    EXPECT_EQ(result.urls, std::vector<std::string>{"orvik://auth-callback?code=x"});
    EXPECT_EQ(standardError, "");
}

TEST_F(LaunchSequenceSteps, theSnapshotModeEndsTheLaunchWithStatusZeroEvenWithAnInvalidInfoPlist) {
    writePlist(testing::launchTestPlist(false));
    const auto result = steps.run({"OrvikRuzovired", "--snapshot", "/tmp/out"});
    // Holds only for a status that is present and zero, as an empty optional does not equal 0. The
    // invalid plist does no harm because the snapshot step ends the launch before the plist is
    // checked.
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ran, std::vector<std::string>{"snapshot"});
    EXPECT_EQ(standardError, "");
}

TEST_F(LaunchSequenceSteps, anInfoPlistWithoutTheApiBaseIsRefusedOnStandardErrorAndInTheSystemLog) {
    writePlist(testing::launchTestPlist(false));
    const auto result = steps.run({"OrvikRuzovired"});
    EXPECT_EQ(result.exitStatus, 1);
    const std::string refusal =
        "Refusing to launch: the bundled Info.plist failed validation — Info.plist is missing required key "
        "ORVIKAPIBaseURL. Rebuild with CMake, which checks the same rules when it builds.";
    // The terminal gets the refusal with a line end, the log gets the same text without one.
    EXPECT_EQ(standardError, refusal + "\n");
    EXPECT_EQ(logs.count(refusal), 1);
    // Diagnostics come first, so the refusal reaches the event log's folder too; nothing after it runs.
    EXPECT_EQ(ran, (std::vector<std::string>{"snapshot", "elect", "diagnostics"}));
}

TEST_F(LaunchSequenceSteps, aTestBuildSaysTheUpdaterIsOff) {
    // The extra entry is the one difference from the default plist, so the line on standard error
    // comes from it. The launch still goes on with no exit status.
    writePlist(testing::launchTestPlist(true, "<key>ORVIKUpdateChannel</key><string>dev</string>"));
    EXPECT_FALSE(steps.run({"OrvikRuzovired"}).exitStatus);
    EXPECT_EQ(standardError, "OrvikRuzovired: updater off: test build (ORVIKUpdateChannel)\n");
}

TEST_F(LaunchSequenceSteps, aFailedFolderProtectionIsReportedAndTheLaunchGoesOn) {
    protectionFails = true;
    EXPECT_FALSE(steps.run({"OrvikRuzovired"}).exitStatus);
    EXPECT_EQ(standardError, "OrvikRuzovired: protectRecordingStore failed: folder gone\n");
}

// What the running instance answers to the forwarded URLs, and the status the later launch ends
// with: 0 when it answered, 1 when it did not.
struct LaterLaunchCase {
    const char* name;
    bool answered;
    int status;
};

class LaunchSequenceLaterLaunch : public LaunchSequenceSteps,
                                  public ::testing::WithParamInterface<LaterLaunchCase> {};

TEST_P(LaunchSequenceLaterLaunch, handsItsURLsOverAndEndsBeforeDiagnosticsOrConfiguration) {
    // Takes the first role in the same directory before the sequence does, so the election inside
    // `run` makes this a later launch. The variable has to live until `run` has returned.
    const auto running = InstanceElection::elect(runtime.path());
    forwardAnswered = GetParam().answered;
    // An invalid plist would also give status 1, as in the case `notAnswered`. The empty standard
    // error and the order ending in `forward` show that the plist was not what ended the launch.
    writePlist(testing::launchTestPlist(false));
    const auto result = steps.run({"OrvikRuzovired", "orvik://auth-callback?code=x&state=y"});
    EXPECT_EQ(result.exitStatus, GetParam().status);
    EXPECT_EQ(ran, (std::vector<std::string>{"snapshot", "elect", "forward"}));
    EXPECT_EQ(forwarded, std::vector<std::string>{"orvik://auth-callback?code=x&state=y"});
    EXPECT_EQ(standardError, "");
}

INSTANTIATE_TEST_SUITE_P(Answers, LaunchSequenceLaterLaunch,
                         ::testing::Values(LaterLaunchCase{"answered", true, 0},
                                           LaterLaunchCase{"notAnswered", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two variables the display platform reads, as they were before the case, put back after it.
class DisplayPlatformEnvironment : public ::testing::Test {
  protected:
    // `qgetenv` gives an empty array both for an unset variable and for an empty one, so the set
    // check comes first and an unset one is kept as `nullopt`.
    DisplayPlatformEnvironment() {
        for (const char* name : kNames) {
            saved.emplace_back(name,
                               qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        }
    }
    ~DisplayPlatformEnvironment() override {
        // A variable that was unset is removed again rather than set to empty, since the two can
        // mean different things to a reader.
        for (const auto& [name, value] : saved) {
            value ? qputenv(name, *value) : qunsetenv(name);
        }
    }
    static void set(const char* name, std::optional<QByteArray> value) {
        value ? qputenv(name, *value) : qunsetenv(name);
    }

    static constexpr std::array kNames{"QT_QPA_PLATFORM", "QT_XCB_NO_MITSHM"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// `nullopt` leaves the variable unset, while an empty array sets it to empty text.
struct DisplayPlatformCase {
    const char* name;
    std::optional<QByteArray> platform;
    std::optional<QByteArray> noSharedMemory;
    QByteArray expectedPlatform;
    QByteArray expectedNoSharedMemory;
};

TEST_F(DisplayPlatformEnvironment, theUsersChoicesStandAndX11WithoutSharedMemoryIsTheDefault) {
    // An empty platform counts as no choice and becomes `xcb`, but an empty shared memory variable
    // is the user's choice and stays empty. The two are also independent: with `wayland` chosen,
    // the second still gets its default of 1.
    const std::vector<DisplayPlatformCase> cases{
        {"nothingChosen", std::nullopt, std::nullopt, "xcb", "1"},
        {"emptyPlatform", QByteArray(), std::nullopt, "xcb", "1"},
        {"userPlatform", QByteArray("wayland"), std::nullopt, "wayland", "1"},
        {"userKeepsSharedMemory", std::nullopt, QByteArray("0"), "xcb", "0"},
        {"userSetsItEmpty", std::nullopt, QByteArray(), "xcb", ""},
    };
    // Both variables are set anew for each case, so what the previous case left behind does not
    // count as a choice.
    for (const auto& example : cases) {
        set("QT_QPA_PLATFORM", example.platform);
        set("QT_XCB_NO_MITSHM", example.noSharedMemory);

        LaunchSequence::chooseDisplayPlatform();

        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), example.expectedPlatform) << example.name;
        EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), example.expectedNoSharedMemory) << example.name;
    }
}

}  // namespace
}  // namespace ruzovired
