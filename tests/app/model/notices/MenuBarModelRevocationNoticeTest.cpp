/*
 * Runs the revocation feed end to end against a loopback server: a recording with a delivered
 * transcript is stored, a page of revocations is served, and one drain of the sync loop deletes
 * the matching transcript. The deletion reaches the desktop notices through a hook that collects
 * what would be shown. Whether the notices were started before the drain decides if a notice is
 * placed or a log line is written.
 */
#include <string>
#include <vector>

#include "app/model/RecordingFlowsFixture.h"
#include "model/ModelFlowMap.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

constexpr const char* revocationsPath = "/api/ruzovired/revocations";

// A participant's revocation arriving through the feed of the model's own build: the transcript it
// deletes is announced through the notices the model was started with.
class MenuBarModelRevocationNotice : public RecordingFlowsFixture {
  protected:
    // A sealed recording of the meeting whose transcript was delivered.
    Uuid transcribed(const std::string& meetingId, std::optional<std::string> title) {
        auto& recordings = *model->flowMap().serverStack().recordingStore();
        const Uuid id = recordings.begin(meetingId, std::move(title)).id;
        const std::string audio = "audio so far";
        // The store is driven in the order a real recording goes through: begin, append, finalize,
        // bind the authorization, then write the transcript.
        recordings.appendChannel(RecordingChannel::me, id,
                                 std::vector<std::uint8_t>(audio.begin(), audio.end()));
        recordings.finalize(id, 60);
        recordings.bindAuthorization(id, "auth-" + meetingId, "srv-" + meetingId, std::nullopt);
        const std::string said = "what was said";
        recordings.writeDeliveredTranscript(id, std::vector<std::uint8_t>(said.begin(), said.end()));
        return id;
    }
    void revoke(const std::string& meetingId) {
        // The id is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
        const std::string page = R"({"revocations":[{"meetingExternalId":")" + meetingId +
                                 R"(","revokedAt":"2099-01-01T00:00:00Z"}]})";
        // The page is captured by value because the handler runs during the drain, after revoke()
        // has returned.
        server.respond("GET", revocationsPath,
                       [page](const RecordedRequest&) { return LoopbackAnswer::json(200, page); });
    }
    void recordNotices() {
        NotificationHooks hooks;
        hooks.placeRevocationNotice = [this](const RevocationSyncLoop::Notice& notice) {
            placed.push_back(notice);
        };
        model->flowMap().desktopNotices().start(hooks);
        settle();
    }
    std::vector<RevocationSyncLoop::Notice> placed;
};

TEST_F(MenuBarModelRevocationNotice, ATranscriptTheFeedDeletesIsAnnouncedWithItsMeetingsTitle) {
    buildFlows();
    recordNotices();
    const Uuid id = transcribed("m-1", "Board review");
    // A second transcript that the page does not name: the single expected notice shows that its
    // meeting was not announced.
    transcribed("m-2", "Standup");
    revoke("m-1");

    model->flowMap().serverStack().revocationSyncLoop()->drain();
    settle();

    EXPECT_EQ(model->flowMap().serverStack().recordingStore()->item(id).transcriptEncryptedBytes, 0);
    EXPECT_EQ(placed, (std::vector<RevocationSyncLoop::Notice>{{"m-1", "Board review"}}));
}

TEST_F(MenuBarModelRevocationNotice, ADeletionBeforeTheNoticesStartIsOnlyLogged) {
    buildFlows();
    transcribed("m-1", "Board review");
    revoke("m-1");

    // recordNotices() is left out on purpose, so no hook is in place when the deletion happens.
    model->flowMap().serverStack().revocationSyncLoop()->drain();
    settle();

    EXPECT_TRUE(logs.contains("revocation: a transcript was deleted before the notices started"));
}

}  // namespace
}  // namespace ruzovired::testing
