/*
 * Exercises the coordinator that turns an answer to a meeting prompt into a stored decision, a
 * withdrawal of that meeting's prompts and an outcome for the caller. The fixture joins a real
 * scheduler to an in-memory notification centre and keeps decisions in a temporary folder, so a
 * test can look at the effects separately: what the centre still shows, what the file holds and
 * which outcomes were reported. Time is passed in as an argument, fixed at t_, so results do not
 * depend on the machine's clock.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "core/notifications/NotificationTestMeetings.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::notificationMeeting;
using testing::utc;
using Ids = std::set<std::string>;

class MeetingNotificationCoordinatorTest : public ::testing::Test {
  protected:
    // Shares the fixture's scheduler, so whatever the coordinator withdraws disappears from
    // centre_. The callback captures the fixture, so the result must not outlive the test.
    MeetingNotificationCoordinator coordinator(std::filesystem::path file) {
        return MeetingNotificationCoordinator(
            scheduler_, MeetingDecisionStore(std::move(file)),
            [this](const MeetingNotificationOutcome& outcome) { outcomes_.push_back(outcome); });
    }
    std::filesystem::path decisionsFile() const { return temp_ / "meeting-decisions.json"; }

    testing::TempDir temp_;
    std::shared_ptr<InMemoryNotificationCentre> centre_ = std::make_shared<InMemoryNotificationCentre>();
    // Takes centre_ in its initialiser and therefore has to stay declared after it.
    std::shared_ptr<MeetingNotificationScheduler> scheduler_ =
        std::make_shared<MeetingNotificationScheduler>(centre_);
    std::vector<MeetingNotificationOutcome> outcomes_;
    const std::chrono::system_clock::time_point t_ = utc("2026-03-04T09:00:00Z");
};

TEST_F(MeetingNotificationCoordinatorTest, RecordStoresTheAnswerWithdrawsBothPromptsAndReportsOnce) {
    centre_->addPending("orvik.meeting.m1.tenMinute");
    centre_->addDelivered("orvik.meeting.m1.oneMinute");
    auto subject = coordinator(decisionsFile());

    const auto outcome = subject.handle(MeetingNotificationAction::record, "m1", t_);

    EXPECT_EQ(outcome, MeetingNotificationOutcome::recordRequested("m1"));
    EXPECT_EQ(outcomes_, std::vector{outcome});
    EXPECT_TRUE(centre_->shown().empty());
    // A second store opened on the same path reads the answer back from disk, which the returned
    // outcome alone would not prove.
    EXPECT_EQ(MeetingDecisionStore(decisionsFile()).answered(t_), Ids{"m1"});
    EXPECT_TRUE(MeetingDecisionStore(decisionsFile()).skipped(t_).empty());
}

TEST_F(MeetingNotificationCoordinatorTest, AnAnswerThatCannotBeStoredIsLoggedAndStillRequestsTheRecording) {
    const testing::LogCapture log;
    // A regular file sits where the decisions file needs its parent folder, so the store cannot
    // write there.
    testing::writeText(temp_ / "blocker", "not a folder");
    auto subject = coordinator(temp_ / "blocker" / "meeting-decisions.json");

    EXPECT_EQ(subject.handle(MeetingNotificationAction::record, "m1", t_),
              MeetingNotificationOutcome::recordRequested("m1"));
    EXPECT_TRUE(log.contains("[ruzovired.notifications] a meeting decision could not be persisted: "));
    EXPECT_EQ(outcomes_.size(), 1u);
}

TEST_F(MeetingNotificationCoordinatorTest, ASkipMarksTheRowUntilForgotten) {
    auto subject = coordinator(decisionsFile());
    const auto calendar = *ZoneCalendar::named("UTC");
    // Starts an hour after t_, so the meeting is still ahead and yields a row whose skip flag can
    // be read.
    const std::vector meetings{notificationMeeting("m1", t_ + 1h, t_ + 2h)};

    EXPECT_EQ(subject.handle(MeetingNotificationAction::skip, "m1", t_),
              MeetingNotificationOutcome::skipped("m1"));
    EXPECT_TRUE(subject.upcoming(meetings, t_, {}, {}, calendar).front().isSkipped);

    subject.forgetDecision("m1");
    EXPECT_FALSE(subject.upcoming(meetings, t_, {}, {}, calendar).front().isSkipped);
}

TEST_F(MeetingNotificationCoordinatorTest, WithoutACallbackAnAnswerIsStillStoredAndReturned) {
    MeetingNotificationCoordinator subject(scheduler_, MeetingDecisionStore(decisionsFile()));
    EXPECT_EQ(subject.handle(MeetingNotificationAction::skip, "m1", t_),
              MeetingNotificationOutcome::skipped("m1"));
    EXPECT_EQ(MeetingDecisionStore(decisionsFile()).skipped(t_), Ids{"m1"});
}

TEST_F(MeetingNotificationCoordinatorTest, RefreshWithRecordingDisabledWithdrawsEveryParsablePromptOfOurs) {
    centre_->addPending("orvik.meeting.m1.tenMinute");
    centre_->addDelivered("orvik.meeting.m2.oneMinute");
    centre_->addDelivered("orvik.meeting.junk");
    // m2 is in the meeting list, yet its delivered prompt goes too, because the disabled flag
    // leaves no meeting live. The junk identifier ends in no known kind, so no meeting id can be
    // read from it and it stays.
    coordinator(decisionsFile()).refresh({notificationMeeting("m2", t_)}, t_, false, {});
    EXPECT_EQ(centre_->shown(), Ids{"orvik.meeting.junk"});
}

TEST_F(MeetingNotificationCoordinatorTest, UpcomingNeverGivesMoreThanFortyRows) {
    std::vector<RuzoviredMeeting> meetings;
    for (int index = 0; index < 41; ++index) {
        // Ids m0 to m40 with starts from t_ + 1 to t_ + 41 minutes: distinct, all still ahead, and
        // one more than the cap of 40.
        meetings.push_back(
            notificationMeeting("m" + std::to_string(index), t_ + std::chrono::minutes(index + 1)));
    }
    EXPECT_EQ(coordinator(decisionsFile()).upcoming(meetings, t_, {}, {}, *ZoneCalendar::named("UTC")).size(),
              40u);
}

}  // namespace
}  // namespace ruzovired
