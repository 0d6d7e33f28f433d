// Permission readings while the sound server accepts this application.

#include "capture/pulse/PulseSoundServerProbe.h"

#include <gtest/gtest.h>

#include "capture/StartedTapLatch.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "capture/permissions/PermissionGrants.h"
#include "capture/permissions/SystemPermissionInspector.h"
#include "common/PulseTestServer.h"

namespace ruzovired {
namespace {

// The latch is never set here, so the authorized system audio can come only from the server being
// reachable.
TEST(PulseSoundServerProbeTest, ReachableServerGrantsEverything) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    auto probe = std::make_shared<PulseSoundServerProbe>();
    StartedTapLatch latch;
    const SystemPermissionInspector inspector(probe, FixedNotificationAuthorization::forServerPresence(true),
                                              latch);
    // No settings launcher is given. It makes no difference while access is granted, because a
    // launcher matters only for the route after a refusal.
    const PermissionGrants grants(probe, std::nullopt, latch);

    EXPECT_TRUE(probe->isReachable());
    EXPECT_TRUE(inspector.micGranted());
    EXPECT_EQ(inspector.audioCaptureAuthorization(), AudioCaptureAuthorization::authorized);
    EXPECT_EQ(grants.microphoneRoute(), PermissionGrants::Route::alreadyGranted());
    EXPECT_EQ(grants.systemAudioRoute(), PermissionGrants::Route::alreadyGranted());
    // The requests must agree with the routes above: what is already granted is answered with
    // true.
    EXPECT_TRUE(grants.requestMicrophone());
    EXPECT_TRUE(grants.requestSystemAudio());
}

}  // namespace
}  // namespace ruzovired
