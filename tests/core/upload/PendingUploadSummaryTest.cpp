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
using Standing = PendingUploadSummary::Standing;

const Instant kSummaryNow = Instant(seconds(1'767'607'200));

// A finalized recording of a meeting, elected, finalized two hours ago, its upload in the phase.
RecordingItem waiting(UploadPhase phase, int idByte = 1) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(idByte);
    RecordingItem item{.id = Uuid(bytes), .meetingExternalId = "evt-1"};
    item.isFinalized = true;
    item.finalizedAt = kSummaryNow - hours(2);
    item.role = RecordingRole::elected;
    item.upload = UploadState{phase};
    return item;
}

RecordingItem changed(RecordingItem item, const std::function<void(RecordingItem&)>& change) {
    change(item);
    return item;
}

// Parked quietly by the election, no role.
void parkQuietly(RecordingItem& item) {
    item.role = std::nullopt;
    item.report = AvailabilityReportState{std::nullopt, 4, kSummaryNow - hours(1)};
}

TEST(PendingUploadSummary, GivesEachRecordingOneStanding) {
    const auto terminal = waiting(UploadPhase::terminal);
    struct Case {
        const char* name;
        RecordingItem item;
        Standing expected;
    };
    const Case cases[] = {
        {"not finalized", changed(terminal, [](auto& i) { i.isFinalized = false; }), Standing::notPending},
        {"a meeting id of spaces", changed(terminal, [](auto& i) { i.meetingExternalId = " \t\n"; }),
         Standing::notPending},
        {"discarded", changed(terminal, [](auto& i) { i.discardedAt = kSummaryNow; }), Standing::notPending},
        {"observer", changed(terminal, [](auto& i) { i.role = RecordingRole::observer; }),
         Standing::notPending},
        {"stood down", changed(terminal, [](auto& i) { i.role = RecordingRole::standDown; }),
         Standing::notPending},
        {"uploaded", waiting(UploadPhase::uploaded), Standing::notPending},
        {"upload stood down", waiting(UploadPhase::standDown), Standing::notPending},
        {"elected without an upload state", changed(terminal, [](auto& i) { i.upload = std::nullopt; }),
         Standing::queued},
        {"pending", waiting(UploadPhase::pending), Standing::queued},
        {"uploading", waiting(UploadPhase::uploading), Standing::queued},
        {"awaiting re-upload", waiting(UploadPhase::awaitingReupload), Standing::queued},
        {"awaiting repair", waiting(UploadPhase::awaitingRepair), Standing::queued},
        {"terminal", terminal, Standing::failed},
        {"terminal, re-link refused", changed(terminal, [](auto& i) { i.remintRefusedAt = kSummaryNow; }),
         Standing::unsendable},
        {"parked, retryable", changed(waiting(UploadPhase::pending), parkQuietly), Standing::failed},
        {"parked, transcript stored",
         changed(waiting(UploadPhase::pending),
                 [](auto& i) {
                     parkQuietly(i);
                     i.transcriptEncryptedBytes = 128;
                 }),
         Standing::notPending},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingUploadSummary::standing(c.item), c.expected) << c.name;
    }
}

TEST(PendingUploadSummary, CountsSomethingAsScheduledOnlyWhileItWillMoveByItself) {
    const auto old = [](RecordingItem item) {
        item.finalizedAt = kSummaryNow - seconds(1'000);
        return item;
    };
    const auto reportedAgo = [&](int secondsAgo) {
        return changed(old(waiting(UploadPhase::pending)), [=](auto& i) {
            i.role = std::nullopt;
            i.report = AvailabilityReportState{kSummaryNow - seconds(secondsAgo), 1, std::nullopt};
        });
    };
    struct Case {
        const char* name;
        RecordingItem item;
        bool scheduled;
    };
    const Case cases[] = {
        {"finalized 600 s ago",
         changed(waiting(UploadPhase::pending), [](auto& i) { i.finalizedAt = kSummaryNow - seconds(600); }),
         true},
        {"finalized 1,000 s ago, elected, nothing set", old(waiting(UploadPhase::pending)), false},
        {"uploading", old(waiting(UploadPhase::uploading)), true},
        {"a re-upload an hour ahead",
         changed(old(waiting(UploadPhase::awaitingReupload)),
                 [](auto& i) { i.upload->notBefore = kSummaryNow + hours(1); }),
         true},
        {"a re-upload time passed",
         changed(old(waiting(UploadPhase::awaitingReupload)),
                 [](auto& i) { i.upload->notBefore = kSummaryNow - hours(1); }),
         false},
        {"reported 300 s ago, no role", reportedAgo(300), true},
        {"reported 500 s ago, no role", reportedAgo(500), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingUploadSummary::isScheduled(c.item, kSummaryNow), c.scheduled) << c.name;
    }
}

TEST(PendingUploadSummary, CountsEachStandingAndTheOldestWaitingRecording) {
    EXPECT_EQ(PendingUploadSummary::compute({}, kSummaryNow), PendingUploadSummary::none());

    const auto blockedTwice = changed(waiting(UploadPhase::awaitingRepair, 1), [](auto& i) {
        i.sendBlocked = SendBlock{kSummaryNow, SendBlock::Reason::repairRequired};
    });
    const auto fresh =
        changed(waiting(UploadPhase::pending, 2), [](auto& i) { i.finalizedAt = kSummaryNow; });
    const auto failedAndBlocked = changed(waiting(UploadPhase::terminal, 3), [](auto& i) {
        i.sendBlocked = SendBlock{kSummaryNow, SendBlock::Reason::repairRequired};
        i.finalizedAt = kSummaryNow - hours(5);
    });
    const auto unsendable = changed(waiting(UploadPhase::terminal, 4), [](auto& i) {
        i.remintRefusedAt = kSummaryNow;
        i.finalizedAt = kSummaryNow - hours(50);
    });
    const auto delivered =
        changed(waiting(UploadPhase::uploaded, 5), [](auto& i) { i.finalizedAt = kSummaryNow - hours(80); });
    const auto summary = PendingUploadSummary::compute(
        {blockedTwice, fresh, failedAndBlocked, unsendable, delivered}, kSummaryNow);
    EXPECT_EQ(summary, PendingUploadSummary(2, 1, 1, 1, 1, kSummaryNow - hours(5)));
    EXPECT_EQ(summary.count(), 3);
}

TEST(PendingUploadSummary, ListsTheFailedToRetryOldestFirstLeavingOutTheUnsendable) {
    const auto finalizedAgo = [](int idByte, std::optional<hours> ago) {
        return changed(waiting(UploadPhase::terminal, idByte), [ago](auto& i) {
            i.finalizedAt = ago ? std::optional(kSummaryNow - *ago) : std::nullopt;
        });
    };
    const auto unsendable =
        changed(finalizedAgo(4, hours(9)), [](auto& i) { i.remintRefusedAt = kSummaryNow; });
    const std::vector<RecordingItem> items{
        finalizedAgo(1, hours(1)),     finalizedAgo(2, hours(3)), unsendable,
        finalizedAgo(3, std::nullopt), finalizedAgo(5, hours(3)), waiting(UploadPhase::pending, 6)};
    EXPECT_EQ(PendingUploadSummary::retryableFailedIds(items),
              (std::vector<Uuid>{items[3].id, items[1].id, items[4].id, items[0].id}));
}

TEST(PendingUploadCopy, NamesTheCountAndTheAgeOfTheOldest) {
    struct Case {
        const char* name;
        std::int64_t count;
        std::optional<seconds> age;
        std::string expected;
    };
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
        const auto oldest = c.age ? std::optional(kSummaryNow - *c.age) : std::nullopt;
        EXPECT_EQ(PendingUploadCopy::line(c.count, oldest, kSummaryNow), c.expected) << c.name;
    }
}

TEST(PendingUploadCopy, SaysWhyTheUploadsWait) {
    struct Case {
        const char* name;
        PendingUploadSummary summary;
        bool sessionExpired;
        std::string expected;
    };
    const std::string dash = "\xE2\x80\x94";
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
    EXPECT_EQ(PendingUploadCopy::failedMenuLine(3), "Orvik couldn't send 3 of these.");
    EXPECT_EQ(PendingUploadCopy::unsendableLine("Weekly sync"),
              "Weekly sync can't be sent " + dash + " delete it in Meetings.");
}

}  // namespace
}  // namespace ruzovired
