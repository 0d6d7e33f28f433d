// The capture factories of the application's recording session, alone and on a real sound server
// (the test PulseAudio daemon that scripts/with-pulseaudio starts).
#include <gtest/gtest.h>

#include <thread>

#include "capture/CaptureError.h"
#include "capture/MicRecorder.h"
#include "capture/RecordingSession.h"
#include "capture/SystemAudioTap.h"
#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "consent/AuthorizationStore.h"
#include "diagnostics/EventLogRelay.h"
#include "model/CaptureFactories.h"
#include "model/ModelDependencies.h"
#include "model/RecordingSessionControl.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

// Waits (looking every 20 ms; CTest's timeout ends a wait that never gets there) until the condition holds;
// whether it did.
bool captureEventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    // The condition is looked at before the deadline: one that already holds returns without
    // sleeping, and one that comes true during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Holds only in a process where no earlier test built an engine, because the factories keep their
// sources for the whole process; the ASSERT stops the test otherwise.
TEST(CaptureFactories, beforeAnyEngineThereIsNothingToEncodeWatchOrName) {
    ASSERT_FALSE(CaptureFactories::pendingSources()) << "no engine was built in this process yet";
    try {
        (void)CaptureFactories::makeEncoders();
        // Reached only when makeEncoders returns instead of throwing.
        ADD_FAILURE() << "encoders without formats";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::notRunning().kind());
    }
    EXPECT_TRUE(CaptureFactories::makeFormats().empty());
    // makeWatcher gives a callable function even with nothing to watch; it is calling that
    // function that yields null.
    EXPECT_EQ(CaptureFactories::makeWatcher(nullptr)(), nullptr);
    EXPECT_EQ(CaptureFactories::currentInputDeviceName(), std::nullopt);
}

TEST(CaptureFactories, theApplicationsSessionRecordsBothChannelsOfTheSoundServer) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    PulseServerLock lock(server);
    FifoWriter writer(server.fifo, 1000);
    LogCapture logs;
    TempDir temp;
    const auto now = std::chrono::system_clock::now();
    auto store = std::make_shared<RecordingStore>(temp.path() / "recordings",
                                                  std::make_shared<InMemoryRecordingKeyStore>());
    auto ledger = std::make_shared<AuthorizationStore>(temp.path() / "authorizations.json");
    // Saved before the start and under the same id that the meeting below carries, with an hour to
    // run from now.
    ledger->save(RecordingAuthorization{"auth-factories", "srv-factories", std::nullopt, now,
                                        now + std::chrono::hours(1), false, std::nullopt, std::nullopt},
                 "meeting-factories");
    // The session comes from the production dependencies, as the application makes it; the
    // executors and the key store are test doubles.
    auto deps =
        ModelDependencies::production(std::make_shared<ManualExecutor>(), std::make_shared<ManualExecutor>(),
                                      std::nullopt, {}, [](const ClientTooOld&) {});
    const auto control = deps.makeRecordingSession(store, ledger, std::make_shared<EventLogRelay>());
    // The concrete type is needed for session(): the start goes to the session itself, the stop
    // through the control.
    const auto session = std::dynamic_pointer_cast<RecordingSessionControl>(control);
    ASSERT_NE(session, nullptr);
    RuzoviredMeeting meeting;
    meeting.externalId = "meeting-factories";

    session->session()->start(meeting);
    // Starting builds the engine and leaves its sources with the factories, so what was empty
    // before any engine now has an answer.
    const auto sources = CaptureFactories::pendingSources();
    ASSERT_TRUE(sources);
    EXPECT_TRUE(control->isRunning());
    EXPECT_EQ(CaptureFactories::makeFormats().size(), 2u);
    EXPECT_TRUE(CaptureFactories::currentInputDeviceName());
    EXPECT_EQ(logs.count("capture: mic running"), 1) << "the microphone's transitions are logged";
    // Both counters have to reach 48 000 frames; one channel alone is not enough.
    const bool captured = captureEventually([&sources] {
        return sources->microphone->framesCaptured() >= 48'000 && sources->tap->framesCaptured() >= 48'000;
    });
    // Stops before the outcome of the wait is checked, so the recording is ended even if the
    // frames never came.
    const auto itemId = control->stop(CaptureStopReason::requested);

    EXPECT_TRUE(captured) << "a second of each channel";
    ASSERT_TRUE(itemId);
    const auto items = store->list().items;
    // One start and one stop leave exactly one item. This has to be an ASSERT, as front() on an
    // empty list is undefined.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items.front().isFinalized);
    EXPECT_GT(items.front().meEncryptedBytes, 0);
    EXPECT_GT(items.front().themEncryptedBytes, 0);
}

}  // namespace
}  // namespace ruzovired::testing
