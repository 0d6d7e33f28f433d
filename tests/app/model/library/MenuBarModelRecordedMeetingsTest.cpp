/*
 * Checks recorded meetings, library rows and committed consents through a fully built, paired
 * model and the stores in its server stack. Recordings are written straight to the model's own
 * recording store, and a refresh then makes the flow take them up. The committed meetings combine
 * three sources: the last poll, the consent store and the meetings known to be recorded.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/ConsentStore.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmedStarts.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

class MenuBarModelRecordedMeetings : public ModelTestFixture {
  protected:
    // Writes to the built model's own store, so the model must already be paired and settled.
    // Without finalize the recording has audio but stays unfinished.
    Uuid addRecording(MenuBarModel& built, const std::string& meetingId, bool finalize) {
        auto& store = *built.flowMap().serverStack().recordingStore();
        const auto id = store.begin(meetingId, "Meeting").id;
        const std::vector<std::uint8_t> audio(64, 7);
        store.appendChannel(RecordingChannel::me, id, audio);
        if (finalize)
            store.finalize(id, 60);
        return id;
    }
};

TEST_F(MenuBarModelRecordedMeetings,
       OnlyFinalizedRecordingsWithAMeetingCountAndNoLibraryIsReadWithoutFailures) {
    auto& built = buildPairedAndSettled();
    int libraryReads = 0;
    // Stands in for the library reader and counts its calls; the empty result is never meant to be
    // used here.
    recordingLibraryRows = [&](RecordingStore&, MenuBarModel::Instant) {
        ++libraryReads;
        return std::vector<LibraryRow>{};
    };
    // Of the three, "m-1" alone is both finalized and tied to a meeting. The second has an empty
    // meeting id and the third is not finalized.
    addRecording(built, "m-1", true);
    addRecording(built, "", true);
    addRecording(built, "m-3", false);

    built.flowMap().recordedMeetings().refresh();
    EXPECT_EQ(built.flowMap().recordedMeetings().ids(), std::set<std::string>{"m-1"});
    EXPECT_EQ(built.pendingUploads().failed, 0);
    EXPECT_EQ(libraryReads, 0) << "the library's rows read every folder: only while something failed";
    EXPECT_TRUE(built.flowMap().recordedMeetings().stuckUploadRows().empty());
    EXPECT_FALSE(built.unsendableNotice().has_value());
}

TEST_F(MenuBarModelRecordedMeetings, WithNothingReplacingThemTheLibrarysRowsAreReadFromTheStore) {
    auto& built = buildPairedAndSettled();
    const auto finalized = addRecording(built, "m-1", true);
    // The fixture's library reader is left unset here, so the row must come from the recording
    // store itself.
    const auto rows = built.flowMap().recordedMeetings().librarySnapshotRows();
    ASSERT_TRUE(rows.has_value()) << "the stuck-upload and unsendable notices are built from these rows";
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().id, finalized);
}

TEST_F(MenuBarModelRecordedMeetings, CommittedMeetingsHaveAStoredRecordAndNoRecordingYet) {
    auto& built = buildPairedAndSettled();
    addRecording(built, "recorded", true);
    // Makes the finished recording known to the flow, which is what later keeps "recorded" out of
    // the committed ids despite its stored consent.
    built.flowMap().recordedMeetings().refresh();
    std::vector<RuzoviredMeeting> polled;
    // Each meeting but the first fails one condition: "skip" was declined, "undecided" has no
    // stored decision, and "recorded" already has its recording. That leaves "record".
    for (const auto& [id, outcome] : std::vector<std::pair<std::string, std::optional<ConsentOutcome>>>{
             {"record", ConsentOutcome::record},
             {"skip", ConsentOutcome::skip},
             {"undecided", std::nullopt},
             {"recorded", ConsentOutcome::record}}) {
        RuzoviredMeeting meeting;
        meeting.externalId = id;
        polled.push_back(meeting);
        if (outcome)
            built.flowMap().serverStack().consentStore()->save(
                ConsentDecision(id, *outcome, std::nullopt, clockNow, 3));
    }
    built.setLastPolledMeetings(polled);
    EXPECT_EQ(built.flowMap().armedStarts().committedRecordIds(), std::set<std::string>{"record"});
}

}  // namespace
}  // namespace ruzovired::testing
