/*
 * Tests the verdict given before a meeting and the reminder built from it. Each table case starts
 * from inputs that are all good, changes one or more of them and compares the traffic colour and
 * the ordered reasons from PreMeetingCheck::run. Separate tests cover how refused server calls and
 * a measured folder turn into reasons. The last group passes check results, token expiry times and
 * the lines already on show to PreMeetingReminder, whose functions take their times as arguments,
 * so nothing here depends on when the tests run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/doubles/FixedPermissionInspector.h"
#include "common/TempDir.h"
#include "health/PreMeetingCheck.h"
#include "health/PreMeetingReminder.h"
#include "health/doubles/PreMeetingInputsFive.h"

namespace ruzovired {
namespace {

using R = HealthReason;
using Traffic = PreMeetingCheckResult::Traffic;
using namespace std::chrono_literals;

// The baseline for the cases below. It returns a new value on each call, so a case can change its
// inputs without affecting the next one.
PreMeetingInputs allGood() {
    return preMeetingInputsFive(true, true, true, true, true);
}

// Green goes with an empty reason list; the comparison covers both parts.
TEST(PreMeetingCheckTest, EveryInputGoodIsGreen) {
    EXPECT_EQ(PreMeetingCheck::run(allGood()), (PreMeetingCheckResult{Traffic::green, {}}));
}

struct CheckCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    std::string name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(PreMeetingInputs&);
    // The order of the reasons counts, since the lists are compared as vectors.
    PreMeetingCheckResult expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class PreMeetingCheckCaseTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PreMeetingCheckCaseTest, Judges) {
    auto inputs = allGood();
    GetParam().change(inputs);
    EXPECT_EQ(PreMeetingCheck::run(inputs), GetParam().expected);
}

// The capacity is fixed at 500000000000 bytes, so only the available bytes and the meeting length
// decide between diskLow and no reason.
void withMeeting(PreMeetingInputs& inputs, double seconds, std::int64_t available) {
    inputs.upcomingMeetingSeconds = seconds;
    inputs.disk = DiskInput::measured(DiskHeadroom{available, 500000000000});
}

// Red outranks amber, and one red reason turns the whole result red while the amber reasons stay
// in the list. The disk cases pin two limits. Half an hour needs 1800 * 8000 = 14400000 bytes, so
// the floor of 100000000 decides: 99999999 is low and 100000000 is enough. Four hours need 14400 *
// 8000 = 115200000 bytes, so 110000000 is low although it is above the floor.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PreMeetingCheckCaseTest,
    ::testing::Values(
        CheckCase{"micMissing",
                  [](PreMeetingInputs& i) {
                      // The first argument is the microphone grant and the second the call audio
                      // grant. Only a missing microphone is red.
                      i.permissions = std::make_shared<FixedPermissionInspector>(false, true);
                  },
                  {Traffic::red, {R::micPermissionMissing}}},
        CheckCase{"soundServerUnreachableIsNamedInsteadOfBothGrants",
                  [](PreMeetingInputs& i) {
                      // With the sound server out of reach neither grant can be read, so one
                      // reason replaces the two permission reasons.
                      i.permissions =
                          std::make_shared<FixedPermissionInspector>(FixedPermissionInspector::unreachable());
                  },
                  {Traffic::red, {R::soundServerUnreachable}}},
        CheckCase{"callAudioDeniedIsAmber",
                  [](PreMeetingInputs& i) {
                      i.permissions = std::make_shared<FixedPermissionInspector>(true, false);
                  },
                  {Traffic::amber, {R::audioCapturePermissionMissing}}},
        CheckCase{"callAudioNotAskedYet",
                  [](PreMeetingInputs& i) {
                      // A grant that was not asked for yet is no trouble, unlike the refusal in
                      // the case before, which is amber.
                      i.permissions = std::make_shared<FixedPermissionInspector>(
                          true, AudioCaptureAuthorization::notDetermined);
                  },
                  {Traffic::green, {}}},
        CheckCase{"repairWinsOverNotPaired",
                  [](PreMeetingInputs& i) {
                      // Both flags are set on purpose: the result names the repair alone and
                      // leaves out notPaired.
                      i.isPaired = false;
                      i.needsRepair = true;
                  },
                  {Traffic::red, {R::repairRequired}}},
        CheckCase{
            "notPaired", [](PreMeetingInputs& i) { i.isPaired = false; }, {Traffic::red, {R::notPaired}}},
        CheckCase{"orgSwitchOff",
                  [](PreMeetingInputs& i) { i.recordingEnabledByOrg = false; },
                  {Traffic::red, {R::recordingDisabledByOrg}}},
        CheckCase{"halfHourJustShort",
                  [](PreMeetingInputs& i) { withMeeting(i, 1800, 99999999); },
                  {Traffic::amber, {R::diskLow}}},
        CheckCase{"halfHourEnough",
                  [](PreMeetingInputs& i) { withMeeting(i, 1800, 100000000); },
                  {Traffic::green, {}}},
        CheckCase{"fourHoursNeedMoreThanTheFloor",
                  [](PreMeetingInputs& i) { withMeeting(i, 14400, 110000000); },
                  {Traffic::amber, {R::diskLow}}},
        CheckCase{"negativeLengthCountsAsZero",
                  [](PreMeetingInputs& i) { withMeeting(i, -5, 99999999); },
                  {Traffic::amber, {R::diskLow}}},
        CheckCase{"diskUnknown",
                  [](PreMeetingInputs& i) { i.disk = DiskInput::unknown(); },
                  {Traffic::amber, {R::diskSpaceUnknown}}},
        CheckCase{"slowProbe",
                  [](PreMeetingInputs& i) { i.asrProbeSlow = true; },
                  {Traffic::amber, {R::asrUnreachable}}},
        CheckCase{"folderUnavailable",
                  [](PreMeetingInputs& i) { i.recordingsFolderUnavailable = true; },
                  {Traffic::amber, {R::recordingsFolderUnavailable}}},
        CheckCase{"amberReasonsInOrder",
                  [](PreMeetingInputs& i) {
                      // The notification flag is changed first, yet diskLow comes first in the
                      // result, so the order does not follow the order of the changes.
                      i.notificationsGranted = false;
                      withMeeting(i, 60, 1);
                  },
                  {Traffic::amber, {R::diskLow, R::notificationPermissionMissing}}},
        CheckCase{"oneRedMakesAllRed",
                  [](PreMeetingInputs& i) {
                      i.notificationsGranted = false;
                      withMeeting(i, 60, 1);
                      i.isPaired = false;
                  },
                  {Traffic::red, {R::notPaired, R::diskLow, R::notificationPermissionMissing}}}),
    [](const auto& info) { return info.param.name; });

// The error code is weighed together with the status. A 401 normally asks for a repair, but with
// recording_disabled it means the organisation's switch.
TEST(PreMeetingCheckTest, RefusedServerCallsGiveReasons) {
    EXPECT_EQ(PreMeetingCheck::reasonsFromRuzoviredHTTP(403, "read_only_seat"),
              std::vector<R>{R::recordingDisabledByOrg});
    EXPECT_EQ(PreMeetingCheck::reasonsFromRuzoviredHTTP(401, "recording_disabled"),
              std::vector<R>{R::recordingDisabledByOrg});
    EXPECT_EQ(PreMeetingCheck::reasonsFromRuzoviredHTTP(401, std::nullopt),
              std::vector<R>{R::repairRequired});
    EXPECT_EQ(PreMeetingCheck::reasonsFromRuzoviredHTTP(403, "not_elected"),
              std::vector<R>{R::repairRequired});
    // The code is one that gives a reason with 403, but a 500 gives none, so a server failure is
    // not taken for a refusal.
    EXPECT_TRUE(PreMeetingCheck::reasonsFromRuzoviredHTTP(500, "read_only_seat").empty());
}

TEST(DiskHeadroomTest, MeasuresARealFolderAndNotAMissingOne) {
    // This is the project's own testing namespace, because GoogleTest's TempDir is a function and
    // not a type. That is why GoogleTest's names need the leading :: in here.
    testing::TempDir dir;
    const auto measured = DiskHeadroom::measure(dir.path());
    // Must be an ASSERT, as the lines below dereference headroom().
    ASSERT_FALSE(measured.isUnknown());
    EXPECT_GT(measured.headroom()->capacityBytes, 0);
    EXPECT_GE(measured.headroom()->availableBytes, 0);
    // Only bounds are checked, since the real figures depend on the machine.
    EXPECT_LE(measured.headroom()->availableBytes, measured.headroom()->capacityBytes);

    // Two levels are missing, so the parent of the measured path does not exist either.
    const auto missing = DiskHeadroom::measure(dir / "missing" / "deeper");
    EXPECT_TRUE(missing.isUnknown());
    auto inputs = allGood();
    // Carries the failed measurement through the whole check: it ends as its own reason and not as
    // diskLow.
    inputs.disk = missing;
    EXPECT_EQ(PreMeetingCheck::run(inputs).reasons, std::vector<R>{R::diskSpaceUnknown});
}

TEST(DiskHeadroomTest, EstimatesAndFractions) {
    EXPECT_EQ(DiskHeadroom::estimatedBytes(1800), 14400000);
    // 0.0001 * 8000 is 0.8 bytes, which must become 1 and not be cut to 0.
    EXPECT_EQ(DiskHeadroom::estimatedBytes(0.0001), 1);
    EXPECT_EQ(DiskHeadroom::estimatedBytes(-3), 0);
    EXPECT_EQ((DiskHeadroom{25, 100}).freeFraction(), 0.25);
    // A capacity of zero gives 0 instead of a division by zero.
    EXPECT_EQ((DiskHeadroom{25, 0}).freeFraction(), 0);
}

using Clock = std::chrono::system_clock;
// A fixed moment, so the window limits can be tested to the millisecond.
const Clock::time_point kNow = Clock::time_point{} + 1000000s;

TEST(PreMeetingReminderTest, WindowIsTheTenMinutesBeforeTheStart) {
    EXPECT_TRUE(PreMeetingReminder::isInWindow(kNow + 600s, kNow));
    // 600.5 seconds is outside. A comparison in whole seconds would cut it to 600 and let it in.
    EXPECT_FALSE(PreMeetingReminder::isInWindow(kNow + 600500ms, kNow));
    // The start itself is already outside, while one millisecond before it is still inside.
    EXPECT_FALSE(PreMeetingReminder::isInWindow(kNow, kNow));
    EXPECT_TRUE(PreMeetingReminder::isInWindow(kNow + 1ms, kNow));
    EXPECT_FALSE(PreMeetingReminder::isInWindow(std::nullopt, kNow));
}

TEST(PreMeetingReminderTest, RefreshWhenTheTokenExpiresBeforeTheMeetingEnds) {
    const auto start = kNow + 300s;
    const auto end = start + 1800s;
    // A token that expires exactly at the end lasts long enough; one millisecond less does not.
    EXPECT_FALSE(PreMeetingReminder::needsRefresh(end, start, end));
    EXPECT_TRUE(PreMeetingReminder::needsRefresh(end - 1ms, start, end));
    // An unknown expiry asks for no refresh.
    EXPECT_FALSE(PreMeetingReminder::needsRefresh(std::nullopt, start, end));
    // An end before the start makes the end an hour after the start.
    EXPECT_TRUE(PreMeetingReminder::needsRefresh(start + 3599s, start, start - 10s));
    // A missing end gets the same assumed hour, so an expiry at 3600 seconds just reaches it.
    EXPECT_FALSE(PreMeetingReminder::needsRefresh(start + 3600s, start, std::nullopt));
}

TEST(PreMeetingReminderTest, LinesCarryRedReasonsRenewalTroubleAndLowDisk) {
    using Outcome = PreMeetingReminder::RefreshOutcome;
    const PreMeetingCheckResult amber{Traffic::amber, {R::notificationPermissionMissing}};
    // An amber permission reason alone makes no line.
    EXPECT_TRUE(PreMeetingReminder::lines(amber, Outcome::succeeded, false).empty());

    // Mixes one red reason with two amber ones. The notification reason gets no line, and low disk
    // moves to the end, after the update and renewal lines.
    const PreMeetingCheckResult red{Traffic::red,
                                    {R::micPermissionMissing, R::diskLow, R::notificationPermissionMissing}};
    EXPECT_EQ(PreMeetingReminder::lines(red, Outcome::failedTransient, true),
              (std::vector<std::string>{
                  "Microphone access is off — open the sound settings to allow Orvik.",
                  "This copy of Orvik is out of date — update it before starting a recording.",
                  "Couldn't renew this computer's sign-in — check your connection before the meeting.",
                  "This computer is low on free disk space — free some storage before a long meeting.",
              }));
    // A renewal that needs a repair adds the repair sentence even though the check itself was only
    // amber.
    EXPECT_EQ(PreMeetingReminder::lines(amber, Outcome::failedNeedsRepair, false),
              std::vector<std::string>{std::string(userFacingSentence(R::repairRequired))});
    const PreMeetingCheckResult repair{Traffic::red, {R::repairRequired}};
    // Check and renewal both ask for the repair here, and the sentence must appear once.
    EXPECT_EQ(PreMeetingReminder::lines(repair, Outcome::failedNeedsRepair, false).size(), 1U);
}

TEST(PreMeetingReminderTest, DecidesToPostRemoveOrLeave) {
    using Action = PreMeetingReminder::Action;
    const std::vector<std::string> lines{"a", "b"};
    // The second argument is what is on show. std::nullopt means no reminder, while an empty list
    // still counts as one and is removed.
    EXPECT_EQ(PreMeetingReminder::decide({}, std::nullopt), Action::nothing());
    EXPECT_EQ(PreMeetingReminder::decide({}, std::vector<std::string>{}), Action::remove());
    EXPECT_EQ(PreMeetingReminder::decide(lines, lines), Action::nothing());
    // One changed line is enough to post the whole list again.
    EXPECT_EQ(PreMeetingReminder::decide(lines, std::vector<std::string>{"a", "c"}), Action::post(lines));
    EXPECT_EQ(PreMeetingReminder::decide(lines, std::nullopt), Action::post(lines));
}

TEST(PreMeetingReminderTest, StaleIdsAreTheOthersInTextOrder) {
    const std::vector<std::string> posted{"b", "a", "c"};
    EXPECT_EQ(PreMeetingReminder::staleIds(posted, "a"), (std::vector<std::string>{"b", "c"}));
    // With no id to keep, every posted id is stale. The input order b, a, c shows that the result
    // is sorted.
    EXPECT_EQ(PreMeetingReminder::staleIds(posted, std::nullopt), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(PreMeetingReminder::staleIds({}, "a").empty());
}

}  // namespace
}  // namespace ruzovired
