/*
 * Runs the real flows of a MenuBarModel against a loopback server that reports finished notes for
 * one meeting. The recording is first brought to the uploaded state in the store, then a redrive
 * makes the model poll the server, and the notice hook collects what would be shown. The stamp in
 * the store is what tells an announced meeting from one still to be announced.
 */
#include <nlohmann/json.hpp>

#include "app/model/RecordingFlowsFixture.h"
#include "model/ModelFlowMap.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"
#include "notifications/notes/NotesReadyNotification.h"

namespace ruzovired::testing {
namespace {

// The notes of a delivered meeting, as the recordings poll brings them to the running model.
class MenuBarModelNotesReady : public RecordingFlowsFixture {
  protected:
    // A finalized, uploaded recording of the server's meeting "srv-notes".
    Uuid deliveredRecording(MenuBarModel& built) {
        // Takes the recording through begin, audio, finalize, authorization and upload state, in
        // that order. The bound meeting id "srv-notes" is the one the server's note names, which
        // ties the note to this recording; the title "Design review" is looked for in the notice
        // later.
        auto& store = *built.flowMap().serverStack().recordingStore();
        const Uuid id = store.begin("ext-notes", "Design review").id;
        const std::vector<std::uint8_t> audio{1, 2, 3};
        store.appendChannel(RecordingChannel::me, id, audio);
        store.finalize(id, 60);
        store.bindAuthorization(id, "auth-notes", "srv-notes", std::nullopt);
        store.setUploadState(UploadState{.phase = UploadPhase::uploaded}, id);
        return id;
    }
    void serverAnnouncesNotes() {
        const nlohmann::json note{{"meetingId", "srv-notes"}, {"readyAt", "2025-03-14T10:00:00Z"},
                                  {"decisions", 2},           {"followUps", 1},
                                  {"hasSummary", true},       {"url", "/meetings/srv-notes"}};
        // The note is captured by value because the server calls this handler after the function
        // has returned.
        server.respond("GET", "/api/ruzovired/recordings", [note](const RecordedRequest&) {
            return LoopbackAnswer::json(200, nlohmann::json{{"reuploads", nlohmann::json::array()},
                                                            {"abandoned", nlohmann::json::array()},
                                                            {"notes", nlohmann::json::array({note})}}
                                                 .dump());
        });
    }

    std::vector<NotesReadyNotification> placed;
};

TEST_F(MenuBarModelNotesReady, TheNotesOfADeliveredMeetingArePlacedThroughTheNoticesOnce) {
    const struct {
        const char* name;
        bool noticesStarted;
        std::size_t placedCount;
        bool stamped;
    } cases[] = {
        {"the notices started", true, 1, true},
        // A notice that could not show stamps nothing, so a later poll announces it again.
        {"no notices yet", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model of the previous case is released before the next one is built.
        model.reset();
        placed.clear();
        auto& built = buildFlows(true);
        if (c.noticesStarted) {
            NotificationHooks hooks;
            hooks.placeNotesReady = [this](const NotesReadyNotification& notification) {
                placed.push_back(notification);
                // Answering `placed` reports the notice as shown, and this case then expects the
                // recording to be stamped.
                return NotesReadyPlacement::placed;
            };
            built.flowMap().desktopNotices().start(hooks);
            settle();
        }
        const Uuid id = deliveredRecording(built);
        serverAnnouncesNotes();

        built.flowMap().serverStack().redriveUploadsAhead();
        settle();

        ASSERT_EQ(placed.size(), c.placedCount);
        if (!placed.empty()) {
            EXPECT_EQ(placed.front().meetingId, "srv-notes");
            EXPECT_EQ(placed.front().title, "Notes ready");
            EXPECT_NE(placed.front().body.find("Design review"), std::string::npos) << placed.front().body;
            EXPECT_EQ(placed.front().url, "/meetings/srv-notes");
        }
        EXPECT_EQ(built.flowMap().serverStack().recordingStore()->item(id).notesAnnouncedAt.has_value(),
                  c.stamped);
        // The server still sends the same note on this second poll. With the stamp the count stays
        // at 1; without started notices there is again nowhere to show it, so it stays at 0.
        built.flowMap().serverStack().redriveUploadsAhead();
        settle();
        EXPECT_EQ(placed.size(), c.placedCount) << "a meeting's notes are announced once";
    }
}

}  // namespace
}  // namespace ruzovired::testing
