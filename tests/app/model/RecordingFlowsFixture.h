#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/model/ModelTestFixture.h"
#include "capture/doubles/FixedPermissionInspector.h"
#include "consent/ConsentStore.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/ModelFlowMap.h"
#include "model/doubles/ManualScheduleAt.h"
#include "model/polling/PollOutcomes.h"
#include "model/services/ServerStack.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/RecordingStore.h"
#include "support/doubles/ManualHealthTickScheduler.h"
#include "upload/AudioTransferring.h"

namespace ruzovired::testing {

// The model with the application's own flows over doubles of its other seams: the server is a
// loopback one (the authorization and ad-hoc clients and the owed drain are real, over a client
// that never retries), the stores are real on the fixture's temporary folder, the session is a fake
// that records starts and stops, armed starts sleep on a hand-run wall clock, the grants are all
// given and the disk is roomy.
class RecordingFlowsFixture : public ModelTestFixture {
  protected:
    static constexpr const char* mintPath = "/api/ruzovired/recording-authorization";
    static constexpr const char* adhocPath = "/api/ruzovired/meetings/adhoc";

    // A token whose "sub" is "user-1".
    static constexpr const char* pairedAccessToken =
        "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyLTEiLCJleHAiOjQxMDI0NDQ4MDB9.c2ln";

    // The answer to every request of that method and path is whatever `answer` holds at the time.
    void answerWith(const std::string& method, const std::string& path,
                    std::shared_ptr<LoopbackAnswer> answer) {
        server.respond(method, path, [answer](const RecordedRequest&) { return *answer; });
    }

    static std::string mintAnswer(const std::string& authorizationId = "auth-1") {
        return R"({"authorizationId":")" + authorizationId +
               R"(","meetingId":"srv-1","attendeeSetHash":"h","assertedAt":"2025-03-14T10:00:00Z",)"
               R"("expiresAt":"2099-03-14T12:00:00Z","mintedByDeviceId":"device-1"})";
    }

    MenuBarModel& buildFlows(bool paired = true) {
        if (paired) {
            pairKeyring();
            // Owed discards go out only under the identity of a readable token.
            store->save(CredentialItem::accessToken, pairedAccessToken);
        }
        auto deps = dependencies();
        // The application's own operations, made with the model.
        deps.flows = nullptr;
        deps.healthRuntime = health;
        deps.audioTransfer = audioTransfer;
        deps.scheduleAt = armedTimers.schedule();
        deps.permissions = permissions;
        deps.permissionGrants = permissionGrants;
        deps.makeCallEndWatcher = makeCallEndWatcher;
        deps.makeUnplannedCallDetector = makeUnplannedCallDetector;
        deps.diskProbe = [](const std::filesystem::path&) {
            return DiskInput::measured(DiskHeadroom{500'000'000'000, 1'000'000'000'000});
        };
        deps.makeAPIClient = [this](const AppEnvironment&, std::shared_ptr<CredentialStore>,
                                    std::shared_ptr<TokenRefresher>, int) { return loopback.client(0); };
        if (!refusalNoticeThroughNotices) {
            deps.placeRecordingRefusedNotice = [this](const std::string& sentence) {
                refusalNotices.push_back(sentence);
            };
        }
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->start();
        settle();
        if (!pollers->empty())
            pollers->back()->snapshot.now = clockNow;
        return *model;
    }

    // Runs every queued task, workers first, until nothing is left.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            const auto ran = background->drain() + main->drain();
            if (ran == 0)
                return;
        }
        FAIL() << "the model's tasks never settled";
    }

    FakeCaptureSession& session() { return *sessions.back(); }

    // A recording begun in the store with some audio written, so that it can be finalized.
    static Uuid storedRecording(MenuBarModel& built, const std::string& meetingId) {
        const Uuid item = built.flowMap().serverStack().recordingStore()->begin(meetingId, "Planning").id;
        const std::string audio = "audio so far";
        built.flowMap().serverStack().recordingStore()->appendChannel(
            RecordingChannel::me, item, std::vector<std::uint8_t>(audio.begin(), audio.end()));
        return item;
    }
    FakeMeetingPolling& poller() { return *pollers->back(); }

    Instant at(double secondsFromNow) const {
        return clockNow +
               std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(secondsFromNow));
    }

    RuzoviredMeeting meeting(const std::string& id, double startsIn,
                             std::optional<std::string> title = "Planning") {
        RuzoviredMeeting made;
        made.externalId = id;
        made.title = std::move(title);
        made.startsAt = at(startsIn);
        made.endsAt = at(startsIn + 1800);
        made.attendeeSetHash = "hash-" + id;
        return made;
    }

    void decide(const std::string& id, ConsentOutcome outcome, std::int64_t version = 3) {
        model->flowMap().serverStack().consentStore()->save(
            ConsentDecision(id, outcome, std::nullopt, clockNow, version));
    }

    // A poll whose feed holds these meetings, read at the fixture's clock.
    void poll(std::vector<RuzoviredMeeting> meetings,
              MeetingPoller::PollOutcome outcome = {MeetingPoller::PollOutcome::Polled{1}}) {
        poller().snapshot = MeetingPoller::PollSnapshot{std::move(meetings), clockNow};
        model->flowMap().pollOutcomes().apply(outcome, pollers->back());
    }

    // Moves the wall clock and fires the armed starts that are due.
    void advanceTo(double secondsFromStart) {
        clockNow = start_ + std::chrono::duration_cast<Instant::duration>(
                                std::chrono::duration<double>(secondsFromStart));
        armedTimers.runDue(clockNow);
    }

    std::size_t requests(const std::string& method, const std::string& path) const {
        return server.requestCount(method, path);
    }

    RecordingHealthState healthState() const { return health->health()->state(); }

    // The built model's own operations, as the collaborator a flow is built with; the model outlives
    // the flows a test builds with it.
    std::shared_ptr<CentralModelFlows> productionFlows() const {
        return {std::shared_ptr<CentralModelFlows>(), &model->flows()};
    }

    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    // Nothing: the uploader has no transfers to run or stop.
    std::shared_ptr<AudioTransferring> audioTransfer;
    std::shared_ptr<const PermissionInspector> permissions =
        std::make_shared<FixedPermissionInspector>(true, true);
    // Nothing: the model can ask for no grant.
    std::optional<PermissionGrants> permissionGrants;
    ManualScheduleAt armedTimers;
    // Nothing: the call-end watcher over the sound server's clients.
    std::function<std::shared_ptr<CallEndWatcher>(std::function<std::optional<double>()> themSilentSeconds)>
        makeCallEndWatcher;
    // Nothing: the unplanned-call detector over the sound server's clients.
    std::function<std::shared_ptr<UnplannedCallDetector>(UnplannedCallDetector::Hooks)>
        makeUnplannedCallDetector;
    std::vector<std::string> refusalNotices;
    // Leaves the refused notice to the notices the model starts, as the application does.
    bool refusalNoticeThroughNotices = false;
    LoopbackServer server;
    LoopbackClient loopback{server, store};

  private:
    Instant start_ = clockNow;
};

}  // namespace ruzovired::testing
