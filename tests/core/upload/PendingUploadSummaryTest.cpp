// What waits to be sent, counted over recordings' records at one instant, and the menu's lines.
#include "upload/PendingUploadSummary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "storage/RecordingItem.h"
#include "upload/PendingUploadCopy.h"

namespace ruzovired {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using Instant = PendingUploadSummary::Instant;
using PendingStanding = PendingUploadSummary::Standing;

// Fixed instant from which the tests derive their ages and dates, so no result hangs on the real
// clock.
const Instant kSummaryNow = Instant(seconds(1'767'607'200));

// A finalized recording of a meeting, elected, finalized two hours ago, its upload in the phase.
RecordingItem waitingRecording(UploadPhase phase, int idByte = 1) {
    // Value-initialised to zeros, so ids differ in the last byte alone. Two recordings built with
    // the same idByte share an id, which is why the tests that list several recordings together
    // pass different numbers.
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(idByte);
    RecordingItem item{.id = Uuid(bytes), .meetingExternalId = "evt-1"};
    item.isFinalized = true;
    // Two hours is well past the 1,000 s at which a pending recording no longer counts as
    // scheduled on age alone.
    item.finalizedAt = kSummaryNow - hours(2);
    item.role = RecordingRole::elected;
    // The upload state has to be present here, because later cases write through i.upload-> to set
    // its notBefore.
    item.upload = UploadState{phase};
    return item;
}

// Takes the item by value and returns the altered copy, so one base such as the terminal recording
// can feed many cases without one case leaking into the next.
RecordingItem changedRecording(RecordingItem item, const std::function<void(RecordingItem&)>& change) {
    change(item);
    return item;
}

// Parked quietly by the election, no role.
void parkQuietly(RecordingItem& item) {
    // Clearing the role matters: the recording is then judged by its report instead of by an
    // election result. The report has no first time, a count of 4 and a last time one hour back,
    // the reverse of the report built for the scheduling cases.
    item.role = std::nullopt;
    item.report = AvailabilityReportState{std::nullopt, 4, kSummaryNow - hours(1)};
}

// The not-pending rules outrank the upload phase. A terminal recording stands as failed by itself,
// so when a case changes one field of it and gets notPending, that field alone brought the change.
TEST(PendingUploadSummary, GivesEachRecordingOneStanding) {
    const auto terminal = waitingRecording(UploadPhase::terminal);
    struct Case {
        const char* name;
        RecordingItem item;
        PendingStanding expected;
    };
    // Elected with no upload state is still queued, so a missing state must not be read as nothing
    // to send. A refused re-link turns a terminal recording from failed to unsendable, which takes
    // it out of the retry list as well.
    const Case cases[] = {
        {"not finalized", changedRecording(terminal, [](auto& i) { i.isFinalized = false; }),
         PendingStanding::notPending},
        {"a meeting id of spaces", changedRecording(terminal, [](auto& i) { i.meetingExternalId = " \t\n"; }),
         PendingStanding::notPending},
        {"discarded", changedRecording(terminal, [](auto& i) { i.discardedAt = kSummaryNow; }),
         PendingStanding::notPending},
        {"observer", changedRecording(terminal, [](auto& i) { i.role = RecordingRole::observer; }),
         PendingStanding::notPending},
        {"stood down", changedRecording(terminal, [](auto& i) { i.role = RecordingRole::standDown; }),
         PendingStanding::notPending},
        {"uploaded", waitingRecording(UploadPhase::uploaded), PendingStanding::notPending},
        {"upload stood down", waitingRecording(UploadPhase::standDown), PendingStanding::notPending},
        {"elected without an upload state",
         changedRecording(terminal, [](auto& i) { i.upload = std::nullopt; }), PendingStanding::queued},
        {"pending", waitingRecording(UploadPhase::pending), PendingStanding::queued},
        {"uploading", waitingRecording(UploadPhase::uploading), PendingStanding::queued},
        {"awaiting re-upload", waitingRecording(UploadPhase::awaitingReupload), PendingStanding::queued},
        {"awaiting repair", waitingRecording(UploadPhase::awaitingRepair), PendingStanding::queued},
        {"terminal", terminal, PendingStanding::failed},
        {"terminal, re-link refused",
         changedRecording(terminal, [](auto& i) { i.remintRefusedAt = kSummaryNow; }),
         PendingStanding::unsendable},
        {"parked, retryable", changedRecording(waitingRecording(UploadPhase::pending), parkQuietly),
         PendingStanding::failed},
        {"parked, transcript stored",
         changedRecording(waitingRecording(UploadPhase::pending),
                          [](auto& i) {
                              // The same parked recording as in the case before, which stood as
                              // failed; the stored transcript is the one difference and makes it
                              // notPending.
                              parkQuietly(i);
                              i.transcriptEncryptedBytes = 128;
                          }),
         PendingStanding::notPending},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingUploadSummary::standing(c.item), c.expected) << c.name;
    }
}

// Several independent reasons make a recording scheduled: it was finalized recently, it is
// uploading, its re-upload time lies ahead, or it was reported recently. Each case past the first
// ages the recording to 1,000 s, so that freshness cannot hide whether the other reason works.
TEST(PendingUploadSummary, CountsSomethingAsScheduledOnlyWhileItWillMoveByItself) {
    const auto old = [](RecordingItem item) {
        item.finalizedAt = kSummaryNow - seconds(1'000);
        return item;
    };
    // Builds a recording with no role whose report has its first time set and its last one empty,
    // so it was reported but not parked. The finalize time is already too old to help, which
    // leaves the age of the report to decide.
    const auto reportedAgo = [&](int secondsAgo) {
        return changedRecording(old(waitingRecording(UploadPhase::pending)), [=](auto& i) {
            i.role = std::nullopt;
            i.report = AvailabilityReportState{kSummaryNow - seconds(secondsAgo), 1, std::nullopt};
        });
    };
    struct Case {
        const char* name;
        RecordingItem item;
        bool scheduled;
    };
    // The pairs bracket the limits without fixing them: 600 s after finalizing still counts and
    // 1,000 s does not, 300 s after a report counts and 500 s does not. A limit may move inside
    // those gaps without failing this test.
    const Case cases[] = {
        {"finalized 600 s ago",
         changedRecording(waitingRecording(UploadPhase::pending),
                          [](auto& i) { i.finalizedAt = kSummaryNow - seconds(600); }),
         true},
        {"finalized 1,000 s ago, elected, nothing set", old(waitingRecording(UploadPhase::pending)), false},
        {"uploading", old(waitingRecording(UploadPhase::uploading)), true},
        {"a re-upload an hour ahead",
         changedRecording(old(waitingRecording(UploadPhase::awaitingReupload)),
                          [](auto& i) { i.upload->notBefore = kSummaryNow + hours(1); }),
         true},
        {"a re-upload time passed",
         changedRecording(old(waitingRecording(UploadPhase::awaitingReupload)),
                          [](auto& i) { i.upload->notBefore = kSummaryNow - hours(1); }),
         false},
        {"reported 300 s ago, no role", reportedAgo(300), true},
        {"reported 500 s ago, no role", reportedAgo(500), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingUploadSummary::isScheduled(c.item, kSummaryNow), c.scheduled) << c.name;
    }
}

// Five recordings, each there to show one rule of the counting: what enters a count, what enters
// it once, and what may set the oldest time.
TEST(PendingUploadSummary, CountsEachStandingAndTheOldestWaitingRecording) {
    // An empty list must equal none(), with no oldest time, so callers can compare against it to
    // learn that nothing waits.
    EXPECT_EQ(PendingUploadSummary::compute({}, kSummaryNow), PendingUploadSummary::none());

    // Has a repair phase and a send block at once, yet may add just one to the blocked count.
    const auto blockedTwice = changedRecording(waitingRecording(UploadPhase::awaitingRepair, 1), [](auto& i) {
        i.sendBlocked = SendBlock{kSummaryNow, SendBlock::Reason::repairRequired};
    });
    // Finalized at the very instant of counting, an age of zero, which makes it the one scheduled
    // recording of the five.
    const auto fresh = changedRecording(waitingRecording(UploadPhase::pending, 2),
                                        [](auto& i) { i.finalizedAt = kSummaryNow; });
    // Its send block must not raise the blocked count, since it already counts as failed. At five
    // hours it is the oldest recording that still waits.
    const auto failedAndBlocked = changedRecording(waitingRecording(UploadPhase::terminal, 3), [](auto& i) {
        i.sendBlocked = SendBlock{kSummaryNow, SendBlock::Reason::repairRequired};
        i.finalizedAt = kSummaryNow - hours(5);
    });
    // At 50 hours it is older than any waiting recording here, but an unsendable one must not set
    // the oldest time.
    const auto unsendable = changedRecording(waitingRecording(UploadPhase::terminal, 4), [](auto& i) {
        i.remintRefusedAt = kSummaryNow;
        i.finalizedAt = kSummaryNow - hours(50);
    });
    // Older still at 80 hours, and left out of the counts and the oldest time because it is
    // already uploaded.
    const auto delivered = changedRecording(waitingRecording(UploadPhase::uploaded, 5),
                                            [](auto& i) { i.finalizedAt = kSummaryNow - hours(80); });
    const auto summary = PendingUploadSummary::compute(
        {blockedTwice, fresh, failedAndBlocked, unsendable, delivered}, kSummaryNow);
    // The arguments are queued 2 (blockedTwice, fresh), failed 1, unsendable 1, blocked 1 and
    // scheduled 1, then the oldest time. That is five hours back, not 50 or 80.
    EXPECT_EQ(summary, PendingUploadSummary(2, 1, 1, 1, 1, kSummaryNow - hours(5)));
    // Queued and failed together, 2 + 1; the unsendable recording is not part of what waits.
    EXPECT_EQ(summary.count(), 3);
}

// Retrying follows this order, so it is part of the result: a recording with no finalize time
// comes first, then the others from oldest to newest.
TEST(PendingUploadSummary, ListsTheFailedToRetryOldestFirstLeavingOutTheUnsendable) {
    // An empty age clears finalizedAt instead of leaving the two-hour default, which gives the
    // undated case.
    const auto finalizedAgo = [](int idByte, std::optional<hours> ago) {
        return changedRecording(waitingRecording(UploadPhase::terminal, idByte), [ago](auto& i) {
            i.finalizedAt = ago ? std::optional(kSummaryNow - *ago) : std::nullopt;
        });
    };
    const auto unsendable =
        changedRecording(finalizedAgo(4, hours(9)), [](auto& i) { i.remintRefusedAt = kSummaryNow; });
    const std::vector<RecordingItem> items{
        finalizedAgo(1, hours(1)),     finalizedAgo(2, hours(3)), unsendable,
        finalizedAgo(3, std::nullopt), finalizedAgo(5, hours(3)), waitingRecording(UploadPhase::pending, 6)};
    // Undated id 3 leads, ids 2 and 5 tie at three hours, and id 1 follows at one hour. Unsendable
    // id 4 is missing although nine hours old, and so is id 6, which is pending and not failed.
    // The tied pair stands in list order, which here is also id order.
    EXPECT_EQ(PendingUploadSummary::retryableFailedIds(items),
              (std::vector<Uuid>{items[3].id, items[1].id, items[4].id, items[0].id}));
}

// The age is cut down to a whole unit, not rounded: 5,400 s is 1.5 hours and reads 1h, and one
// second short of 48 hours reads 47h. Days begin at exactly 48 hours. Below 60 s, or with the
// oldest date ahead of now, the age is left off altogether.
TEST(PendingUploadCopy, NamesTheCountAndTheAgeOfTheOldest) {
    struct Case {
        const char* name;
        std::int64_t count;
        std::optional<seconds> age;
        std::string expected;
    };
    // Spelled as UTF-8 bytes, so the expected text does not depend on the encoding of this source
    // file.
    const std::string middleDot = "\xC2\xB7";
    const Case cases[] = {
        {"no oldest", 3, std::nullopt, "3 recordings waiting to upload"},
        {"59 s", 1, seconds(59), "1 recording waiting to upload"},
        {"a date ahead", 1, seconds(-120), "1 recording waiting to upload"},
        {"60 s", 2, seconds(60), "2 recordings waiting to upload " + middleDot + " oldest 1m"},
        {"3,599 s", 2, seconds(3'599), "2 recordings waiting to upload " + middleDot + " oldest 59m"},
        {"3,600 s", 2, seconds(3'600), "2 recordings waiting to upload " + middleDot + " oldest 1h"},
        {"90 min", 2, seconds(5'400), "2 recordings waiting to upload " + middleDot + " oldest 1h"},
        {"48 h less 1 s", 2, hours(48) - seconds(1),
         "2 recordings waiting to upload " + middleDot + " oldest 47h"},
        {"48 h", 2, hours(48), "2 recordings waiting to upload " + middleDot + " oldest 2d"},
        {"0 recordings", 0, std::nullopt, "0 recordings waiting to upload"},
    };
    for (const auto& c : cases) {
        // Subtracting a negative age puts the oldest date after now: -120 s gives a date two
        // minutes ahead, as a clock set back would.
        const auto oldest = c.age ? std::optional(kSummaryNow - *c.age) : std::nullopt;
        EXPECT_EQ(PendingUploadCopy::line(c.count, oldest, kSummaryNow), c.expected) << c.name;
    }
}

// One reason is shown, by rank: failed recordings first, then an expired session or a sign-in
// block, then nothing scheduled, and otherwise the plain queued line.
TEST(PendingUploadCopy, SaysWhyTheUploadsWait) {
    struct Case {
        const char* name;
        PendingUploadSummary summary;
        bool sessionExpired;
        std::string expected;
    };
    const std::string dash = "\xE2\x80\x94";
    // The first case sets the session as expired and one recording as blocked, and the failure
    // still wins. Two scheduled out of three are enough for the queued line. With none() nothing
    // is scheduled either, yet the queued line appears, so the not-sent line also needs something
    // that waits.
    const Case cases[] = {
        {"one failed", PendingUploadSummary(2, 1, 0, 1, 2, std::nullopt), true,
         "Orvik couldn't send 1 of these. Retry it from the Recordings tab."},
        {"two failed", PendingUploadSummary(0, 2, 0, 0, 0, std::nullopt), false,
         "Orvik couldn't send 2 of these. Retry them from the Recordings tab."},
        {"session expired", PendingUploadSummary(3, 0, 0, 0, 3, std::nullopt), true,
         "Blocked " + dash + " session expired. Sign in again to resume uploads."},
        {"blocked on sign-in", PendingUploadSummary(3, 0, 0, 1, 0, std::nullopt), false,
         "Blocked " + dash + " session expired. Sign in again to resume uploads."},
        {"nothing scheduled", PendingUploadSummary(3, 0, 0, 0, 3, std::nullopt), false,
         "Not sent yet " + dash + " Orvik will try again when it reconnects."},
        {"some scheduled", PendingUploadSummary(3, 0, 0, 0, 2, std::nullopt), false,
         "Queued " + dash + " Orvik will keep retrying."},
        {"nothing at all", PendingUploadSummary::none(), false,
         "Queued " + dash + " Orvik will keep retrying."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingUploadCopy::qualifier(c.summary, c.sessionExpired), c.expected) << c.name;
    }
    // The menu form ends after the count, without the advice to retry that qualifier() adds.
    EXPECT_EQ(PendingUploadCopy::failedMenuLine(3), "Orvik couldn't send 3 of these.");
    EXPECT_EQ(PendingUploadCopy::unsendableLine("Weekly sync"),
              "Weekly sync can't be sent " + dash + " delete it in Meetings.");
}

}  // namespace
}  // namespace ruzovired
