// The sound-server adapters when no server listens: every one fails fast and softly, and none of
// them starts a server.

#include "capture/pulse/PulseConnection.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include "capture/CaptureCoreError.h"
#include "capture/MicRecorder.h"
#include "capture/StartedTapLatch.h"
#include "capture/SystemAudioTap.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/permissions/PermissionGrants.h"
#include "capture/permissions/SystemPermissionInspector.h"
#include "capture/pulse/PulseDefaultOutputListener.h"
#include "capture/pulse/PulseInputDevices.h"
#include "capture/pulse/PulseMicInput.h"
#include "capture/pulse/PulseProcessActivity.h"
#include "capture/pulse/PulseSoundServerProbe.h"
#include "common/TempDir.h"
#include "core/capture/SoundTestSupport.h"

namespace ruzovired {
namespace {

using testing::LogCapture;

// Gives each test a socket path in a fresh folder where nothing listens. The destructor's body
// runs before the members are destroyed, so the folder still exists when it looks for a socket.
class PulseConnectionTest : public ::testing::Test {
  protected:
    ~PulseConnectionTest() override {
        EXPECT_FALSE(std::filesystem::exists(socket)) << "something started a server";
    }

    testing::TempDir temp;
    // `socket` is built from `temp` and `address` from `socket`, so the three must stay declared
    // in this order.
    std::filesystem::path socket = temp / "native";
    std::string address = "unix:" + socket.string();
};

TEST_F(PulseConnectionTest, ConnectingFailsWithTheServerError) {
    PulseConnection connection("test", address);
    try {
        connection.ensureConnected();
        // Reached only if the call did not throw; FAIL then ends the test, so a silent success
        // cannot pass.
        FAIL() << "connected to nothing";
    } catch (const CaptureCoreError& error) {
        EXPECT_EQ(error.text(), "pa_context_connect");
        EXPECT_EQ(error.status(), PA_ERR_CONNECTIONREFUSED);
        // The message joins the failed call, the library's text for the error and its number, so a
        // change to any of these parts shows here.
        EXPECT_STREQ(error.what(), "pa_context_connect failed: Connection refused (6)");
    }
}

TEST_F(PulseConnectionTest, ReadersShrinkTheirAnswers) {
    LogCapture log;
    PulseInputDevices devices(address);
    EXPECT_TRUE(devices.inputDevices().empty());

    PulseProcessActivity first(address);
    PulseProcessActivity second(address);
    // Repeats the failing reads to show that logging does not grow with them: `first` fails nine
    // times and `second` three, yet two lines are logged in all.
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_TRUE(first.activeInputBundleIDs().empty());
        EXPECT_EQ(first.readActiveInputBundleIDs(), std::nullopt) << "a failure is no empty reading";
        EXPECT_TRUE(first.activeOutputBundleIDs().empty());
        EXPECT_TRUE(second.activeOutputBundleIDs().empty());
    }
    EXPECT_EQ(log.countContaining("process activity read failed"), 2) << "one line per instance";
    // The line names the kind of read that failed first. `first` begins with its inputs, the
    // source outputs, while `second` only reads outputs, so this exact text appears once.
    EXPECT_EQ(log.count("process activity read failed (source outputs): pa_context_connect failed: "
                        "Connection refused (6)"),
              1);
}

TEST_F(PulseConnectionTest, PermissionsReadAsDeniedUntilATapHasStarted) {
    auto server = std::make_shared<PulseSoundServerProbe>(address);
    StartedTapLatch latch;
    const SystemPermissionInspector inspector(
        server, FixedNotificationAuthorization::forServerPresence(false), latch);
    const PermissionGrants grants(server, std::nullopt, latch);
    EXPECT_FALSE(inspector.soundServerReachable());
    EXPECT_FALSE(inspector.micGranted());
    EXPECT_EQ(inspector.audioCaptureAuthorization(), AudioCaptureAuthorization::denied);
    EXPECT_EQ(grants.microphoneRoute(), PermissionGrants::Route::prompt());
    EXPECT_FALSE(grants.requestSystemAudio());
    // The server is still unreachable, so the change comes from the latch alone. The inspector was
    // built before and must look at the latch again.
    latch.noteStarted();
    EXPECT_EQ(inspector.audioCaptureAuthorization(), AudioCaptureAuthorization::authorized);
}

TEST_F(PulseConnectionTest, CaptureSourcesRefuseToStart) {
    PulseMicInput input(address);
    // Asking for the format does not throw without a server; it gives an unusable format, which
    // the caller has to check.
    EXPECT_FALSE(input.currentInputFormat().isUsable());
    EXPECT_THROW(input.start(), CaptureCoreError);
    EXPECT_THROW(input.setInputDevice(1), CaptureCoreError);

    // Building the microphone succeeds without a server; the failure belongs to start().
    auto mic = MicRecorder::makeSystem(
        {}, [] { return std::nullopt; }, nullptr, address);
    try {
        mic->start();
        FAIL() << "the microphone started";
    } catch (const CaptureCoreError& error) {
        // The recorder reports the unusable format, not the refused connection behind it.
        EXPECT_EQ(error.description(),
                  "missing: usable mic input format (mic permission denied or no device?)");
    }

    auto tap = SystemAudioTap::makeSystem({}, address);
    EXPECT_THROW(tap->start(), CaptureCoreError);
    // A failed start leaves its reason in the status, with the server's error code. stop() is
    // allowed after it and brings the status back to idle.
    EXPECT_EQ(tap->status(), CaptureStatus::systemChannelUnavailable(PA_ERR_CONNECTIONREFUSED));
    tap->stop();
    EXPECT_EQ(tap->status(), CaptureStatus::idle());

    PulseDefaultOutputListener listener(address);
    // Unlike the readers, which answer with nothing, the listener throws, so its caller learns
    // that no change will ever be reported.
    EXPECT_THROW(listener.startListening([] {}), CaptureCoreError);
}

}  // namespace
}  // namespace ruzovired
