/*
 * Sends record requests through a paired MenuBarModel and checks the flow calls, the pending
 * question and the last error that come out. The store, kill switch, poll clock skew and recording
 * ids are set on the model first, since these are what a request is decided by. Two further tests
 * cover answers to the both-silent notice and the opening of a web path, both through
 * desktopNotices(). The flows are recorded by a double, so a start or a stop shows as a line of
 * text.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/ConsentStore.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

constexpr const char* recordRequestPausedSentence =
    "Recording is paused for your organization — ask an admin to re-enable it.";

class MenuBarModelRecordRequest : public ModelTestFixture {
  protected:
    // The offset goes through a duration of double because a fractional duration does not convert
    // implicitly to the clock's integer ticks.
    RuzoviredMeeting meetingStartingIn(double seconds) {
        RuzoviredMeeting meeting;
        meeting.externalId = "m-1";
        meeting.title = "Planning";
        meeting.startsAt =
            clockNow + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
        return meeting;
    }
    // Saves without an attendee hash, and with version 3, which is why the expected calls end in
    // "v3".
    void decide(MenuBarModel& built, const std::string& id, ConsentOutcome outcome) {
        built.flowMap().serverStack().consentStore()->save(
            ConsentDecision(id, outcome, std::nullopt, clockNow, 3));
    }
};

TEST_F(MenuBarModelRecordRequest, EachStoredAnswerLeadsWhereItShould) {
    enum class Stored { none, record, skip };
    const struct {
        const char* name;
        Stored stored;
        bool killSwitch;
        bool pressed;
        // Shifts the time the request is judged by. The meeting starts 600 seconds ahead, so a
        // skew of 700 puts it 100 seconds past its start, and an unpressed record starts where a
        // skew of 0 would arm.
        double skewSeconds;
        std::vector<std::string> flowCalls;
        // Whether a question is open afterwards. A record or a refusal leaves the seeded one in
        // place, and only a skip clears it.
        bool consentPending;
        std::optional<std::string> lastError;
    } cases[] = {
        {"no decision asks", Stored::none, false, false, 0, {}, true, std::nullopt},
        {"skip clears the question", Stored::skip, false, false, 0, {}, false, std::nullopt},
        {"record ahead of the start arms",
         Stored::record,
         false,
         false,
         0,
         {"armMeeting m-1 v3"},
         true,
         std::nullopt},
        {"record pressed starts at once",
         Stored::record,
         false,
         true,
         0,
         {"startAgreedRecording m-1 v3 pressed"},
         true,
         std::nullopt},
        {"record unpressed once the server's clock passed the start",
         Stored::record,
         false,
         false,
         700,
         {"startAgreedRecording m-1 v3 unpressed"},
         true,
         std::nullopt},
        {"kill switch with skip clears silently", Stored::skip, true, false, 0, {}, false, std::nullopt},
        {"kill switch with record refuses",
         Stored::record,
         true,
         true,
         0,
         {},
         true,
         recordRequestPausedSentence},
        {"kill switch without a decision refuses",
         Stored::none,
         true,
         false,
         0,
         {},
         true,
         recordRequestPausedSentence},
    };
    auto& built = buildPairedAndSettled();
    ASSERT_NE(built.flowMap().serverStack().consentStore(), nullptr);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one model and one store, so each gets its own meeting id and an answer
        // saved for one cannot decide another.
        const std::string id = "case-" + std::to_string(++index);
        if (c.stored != Stored::none)
            decide(built, id, c.stored == Stored::record ? ConsentOutcome::record : ConsentOutcome::skip);
        built.setKillSwitchOn(c.killSwitch);
        built.flowMap().armingPass().setPollClockSkew(c.skewSeconds);
        built.setLastError(std::nullopt);
        auto meeting = meetingStartingIn(600);
        meeting.externalId = id;
        // Only the case that has no answer and no kill switch begins without a question, so its
        // open question at the end must come from the request. The others begin with one, which
        // shows whether it is kept or cleared.
        built.setPendingConsent(c.stored != Stored::none || c.killSwitch ? std::optional(meeting)
                                                                         : std::nullopt);
        flows->calls.clear();

        built.flowMap().meetingDecisions().recordRequested(meeting, c.pressed);

        std::vector<std::string> calls;
        for (const auto& call : flows->calls) {
            // The refresh is left out so that the table lists only the calls that depend on the
            // answer.
            if (call != "refreshRecordedMeetings")
                calls.push_back(call);
        }
        std::vector<std::string> expected;
        // Taken by value because replace() edits the text in place. In the third case "armMeeting
        // m-1 v3" becomes "armMeeting case-3 v3". Each listed call has to contain "m-1", since
        // replace() throws when find() gives no position.
        for (auto call : c.flowCalls)
            expected.push_back(call.replace(call.find("m-1"), 3, id));
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(built.pendingConsent().has_value(), c.consentPending);
        EXPECT_EQ(built.lastError(), c.lastError);
    }
}

TEST_F(MenuBarModelRecordRequest, AMeetingRecordingStartingOrAlreadyRecordedIsLeftAlone) {
    auto& built = buildPairedAndSettled();
    // A stored record, a start a minute ago and a pressed request would otherwise lead to a start,
    // so an empty call list shows that the recording and starting ids alone hold it back.
    decide(built, "m-1", ConsentOutcome::record);
    const auto meeting = meetingStartingIn(-60);

    built.setRecordingMeetingId("m-1");
    built.flowMap().meetingDecisions().recordRequested(meeting, true);
    built.setRecordingMeetingId(std::nullopt);
    built.setStartingMeetingId("m-1");
    built.flowMap().meetingDecisions().recordRequested(meeting, true);
    built.setStartingMeetingId(std::nullopt);
    // Not even a refresh was asked for, so both checks come before it.
    EXPECT_TRUE(flows->calls.empty());

    RuzoviredMeeting other = meeting;
    other.externalId = "m-2";
    built.setPendingConsent(other);
    // From here the meeting counts as recorded: the request gets as far as the refresh and no
    // further, and it closes a question only if that question is about this same meeting.
    built.flowMap().recordedMeetings().setIds({"m-1"});
    built.flowMap().meetingDecisions().recordRequested(meeting, true);
    EXPECT_EQ(flows->calls, std::vector<std::string>{"refreshRecordedMeetings"});
    EXPECT_TRUE(built.pendingConsent()) << "a question for another meeting stays";
    built.setPendingConsent(meeting);
    built.flowMap().meetingDecisions().recordRequested(meeting, true);
    EXPECT_FALSE(built.pendingConsent());
}

TEST_F(MenuBarModelRecordRequest, ABothSilentAnswerWithoutTheLiveSessionIsStaleAndStopsNothing) {
    auto& built = buildPairedAndSettled();
    auto events = std::make_shared<RecordingEventLog>();
    built.eventLog()->attach(events);
    // Only the meeting id is set and no recording is started, so an answer that names session 7
    // and one that names no session must both count as stale.
    built.setRecordingMeetingId("m-1");

    built.flowMap().desktopNotices().stopFromBothSilentNotice(7);
    built.flowMap().desktopNotices().keepFromBothSilentNotice(std::nullopt);

    const auto stale =
        LogEvent::noticeAnswered(LogEvent::NoticeKind::bothSilent, LogEvent::NoticeAction::stale);
    // One event for each answer, the stop and the keep alike, so a late answer still leaves a
    // trace in the log.
    EXPECT_EQ(events->events(), (std::vector<LogEvent>{stale, stale}));
    EXPECT_EQ(flows->count("stopRecording requested"), 0u);
    EXPECT_EQ(built.recordingMeetingId(), "m-1") << "the recording goes on";
}

TEST_F(MenuBarModelRecordRequest, ANotesPathOpensUnderTheAPIBase) {
    std::vector<std::string> opened;
    auto deps = dependencies();
    // Replaced before the model is built, because the dependencies are moved into its constructor.
    deps.openURL = [&](const std::string& url) { opened.push_back(url); };
    model = std::make_unique<MenuBarModel>(std::move(deps));
    model->start();
    model->flowMap().desktopNotices().openWebApp("/meetings/m-1/notes");
    // Stops the test here if nothing was opened, since front() on an empty vector is undefined.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), "http://127.0.0.1:9/meetings/m-1/notes");
}

}  // namespace
}  // namespace ruzovired::testing
