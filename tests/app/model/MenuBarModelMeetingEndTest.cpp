#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"

namespace ruzovired::testing {
namespace {

// The end of a recorded calendar meeting as the application's own flows take it: the poller's event
// reaches the model on the main thread, and the Halo's stop card is what the user sees.
class MenuBarModelMeetingEnd : public HaloFlowsFixture {
  protected:
    void recordMeeting(const std::string& meetingId) {
        const Uuid item = storedRecording(*model, meetingId);
        session().currentItemId = item;
        session().running = true;
        model->setRecordingMeetingId(meetingId);
    }
    void meetingEnds(const std::string& meetingId) {
        poller().onEvent(MeetingDetectionEvent::meetingEnded(meetingId));
        settle();
    }
    int stopCards = 0;
};

TEST_F(MenuBarModelMeetingEnd, TheEndOfTheRecordedMeetingShowsTheHalosStopCardOnce) {
    struct Case {
        const char* name;
        std::string ended;
        ModelDependencies::CallSilence silence;
        int stopCards;
    };
    const std::vector<Case> cases = {
        {"the recorded meeting, still talking", "m-1", {false, std::nullopt}, 1},
        {"the recorded meeting, a call seen", "m-1", {true, 600.0}, 1},
        {"another meeting", "m-2", {false, std::nullopt}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildHalo();
        model->halo().setShowHaloStopCard([this] { ++stopCards; });
        recordMeeting("m-1");
        stopCards = 0;
        silence = c.silence;

        meetingEnds(c.ended);

        EXPECT_EQ(stopCards, c.stopCards);
        EXPECT_TRUE(session().running) << "the card offers to stop; it does not stop by itself";
    }
}

TEST_F(MenuBarModelMeetingEnd, WithoutAHaloTheEndIsLoggedAndTheRecordingGoesOn) {
    buildHalo();
    recordMeeting("m-1");

    meetingEnds("m-1");

    EXPECT_TRUE(logs.contains("halo: no stop card without the Halo"));
    EXPECT_TRUE(session().running);
}

}  // namespace
}  // namespace ruzovired::testing
