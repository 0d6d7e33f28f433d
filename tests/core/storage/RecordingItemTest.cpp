/*
 * Pins down how a RecordingItem is written to and read from JSON, and the answers it derives from
 * its fields. The JSON tests rest on one record kept in two forms, the text in kRequired and the
 * object from minimal(), so either side can be checked against the other. Reading cases append a
 * fragment to that text, while writing cases start from minimal() or from the filled record of
 * everything(). A change to the id, the creation time or a default value has to be made in both
 * forms.
 */
#include "storage/RecordingItem.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using std::chrono::seconds;
using Instant = RecordingItem::Instant;

// Upper case and 36 characters long; the lower-case test below finds this text in the record and
// replaces exactly that length.
const char* const kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Key order and spacing matter here, since the writer's output is compared with this text byte for
// byte.
const char* const kRequired =
    R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","meetingExternalId":"evt-1","createdAt":"2025-03-14T09:26:53Z",)"
    R"("durationSeconds":0,"codec":"aac-lc-speech","meEncryptedBytes":0,"themEncryptedBytes":0,)"
    R"("transcriptEncryptedBytes":0,"isFinalized":false,"ingestSucceeded":false)";

Instant at(std::int64_t unixSeconds) {
    return Instant(seconds(unixSeconds));
}

// 1741944413 is 2025-03-14T09:26:53Z, the createdAt of kRequired. The fields left out here, such
// as the codec and the byte counts, must default to the values in that text.
RecordingItem minimal() {
    return RecordingItem{.id = *Uuid::parse(kId), .meetingExternalId = "evt-1", .createdAt = at(1741944413)};
}

// A record with the ten required keys plus `extra` (a JSON fragment starting with a comma, or empty).
std::string recordWith(const std::string& extra) {
    // A fragment that names a required key does not replace it: the text then holds the key twice,
    // the good value first and the fragment's value after it.
    return std::string("{") + kRequired + extra + "}";
}

// Every field set, nested optionals included.
RecordingItem everything() {
    auto item = minimal();
    item.meetingTitle = "Quarterly / review";
    item.uploadId = *Uuid::parse("0F6A3B60-1B7E-4C1D-9E0B-5C7F2E4D9A10");
    item.finalizedAt = at(1741948013);
    item.durationSeconds = 3600;
    item.meEncryptedBytes = 14400000;
    item.themEncryptedBytes = 1;
    item.transcriptEncryptedBytes = 0;
    item.isFinalized = true;
    item.ingestSucceeded = true;
    item.keyFingerprint = "630dcd2966c43366";
    item.role = RecordingRole::standDown;
    item.meTrim = ChannelTrimStats{"me", 10.5, 7.25};
    item.themTrim = ChannelTrimStats{"them", 11, 3};
    item.meFill = ChannelFill{48000, 960, {{0, 480}}};
    item.mePauses = ChannelPauses{48000, 100, {{10, 1.5}}};
    item.themPauses = ChannelPauses{48000, 0, {}};
    item.authorizationId = "auth-1";
    item.meetingId = "m-1";
    item.attendeeSetHash = "hash";
    // The upload id inside is random, so two calls of this function give records that differ.
    item.upload = UploadState{UploadPhase::awaitingRepair,
                              ChannelUpload{Uuid::random(), "key/me", 10, 20, true, false},
                              ChannelUpload::fresh(),
                              2,
                              1,
                              "boom",
                              at(1741950000)};
    item.report = AvailabilityReportState{at(1741949000), 3, at(1741949500)};
    item.recovery = RecoveryOutcome::uploadable;
    item.recoveredAt = at(1741951000);
    item.recoveryDroppedChannels = std::vector{RecordingChannel::them};
    item.remintRefusedAt = at(1741952000);
    item.sendBlocked = SendBlock{at(1741953000), SendBlock::Reason::noAuthorization};
    item.discardedAt = at(1741954000);
    item.notesAnnouncedAt = at(1741955000);
    // A zero that is set is not the same as no value: the key order test expects this key to be
    // written, while minimal() must leave it out.
    item.notesFollowUps = 0;
    item.enrichment = MeetingEnrichment{"Title",
                                        "Acme",
                                        "https://acme.example/logo.png",
                                        false,
                                        "Deal",
                                        "won",
                                        MeetingEnrichment::SourceCalendar{"cal", "Work", "#ff0000"},
                                        MeetingEnrichment::Visibility::owner,
                                        at(1741956000)};
    return item;
}

TEST(RecordingItemJson, WritesExactlyTheRequiredKeysInOrderWhenNothingElseIsSet) {
    // An optional field without a value leaves no key behind, not even one with null.
    EXPECT_EQ(minimal().toJson(), recordWith(""));
}

TEST(RecordingItemJson, WritesEveryKeyInTableOrder) {
    const auto json = everything().toJson();
    const char* const order[] = {"id",
                                 "meetingExternalId",
                                 "meetingTitle",
                                 "uploadId",
                                 "createdAt",
                                 "finalizedAt",
                                 "durationSeconds",
                                 "codec",
                                 "meEncryptedBytes",
                                 "themEncryptedBytes",
                                 "transcriptEncryptedBytes",
                                 "isFinalized",
                                 "ingestSucceeded",
                                 "keyFingerprint",
                                 "role",
                                 "meTrim",
                                 "themTrim",
                                 "meFill",
                                 "mePauses",
                                 "themPauses",
                                 "authorizationId",
                                 "meetingId",
                                 "attendeeSetHash",
                                 "upload",
                                 "report",
                                 "recovery",
                                 "recoveredAt",
                                 "recoveryDroppedChannels",
                                 "remintRefusedAt",
                                 "sendBlocked",
                                 "discardedAt",
                                 "notesAnnouncedAt",
                                 "notesFollowUps",
                                 "enrichment"};
    std::size_t last = 0;
    for (const char* key : order) {
        // Each search starts at the previous hit, so a key that stands only before its predecessor
        // is not found. The quotes and the colon make it match a whole key: a search for "upload"
        // cannot stop at "uploadId".
        const auto found = json.find(std::string("\"") + key + "\":", last);
        ASSERT_NE(found, std::string::npos) << key;
        last = found;
    }
    // The writer escapes a slash as \/, which JSON allows; the reading test below turns it back
    // into a plain slash.
    EXPECT_NE(json.find(R"("meetingTitle":"Quarterly \/ review")"), std::string::npos);
    EXPECT_NE(json.find(R"("role":"stand-down")"), std::string::npos);
    // 1741953000 is 42600 seconds after midnight UTC, hence 11:50:00Z.
    EXPECT_NE(json.find(R"("sendBlocked":{"at":"2025-03-14T11:50:00Z","reason":"noAuthorization"})"),
              std::string::npos);
    EXPECT_NE(json.find(R"("report":{"lastReportedAt":"2025-03-14T10:43:20Z","attempts":3,)"),
              std::string::npos);
}

TEST(RecordingItemJson, ReadsBackWhatItWrites) {
    // One object serves both sides of the comparison, because a second call of everything() would
    // carry another random upload id.
    const auto item = everything();
    EXPECT_EQ(RecordingItem::fromJson(item.toJson()), item);
    EXPECT_EQ(RecordingItem::fromJson(minimal().toJson()), minimal());
}

TEST(RecordingItemJson, DropsTheFractionOfASecond) {
    auto item = minimal();
    // 09:26:53.750 has to come back as 09:26:53. The reader refuses a time with a fraction, as the
    // refusal cases show, so the writer must leave it out.
    item.createdAt = at(1741944413) + std::chrono::milliseconds(750);
    EXPECT_EQ(RecordingItem::fromJson(item.toJson()).createdAt, at(1741944413));
}

TEST(RecordingItemJson, ReadsTheForgivingCases) {
    const auto onlyRequired = RecordingItem::fromJson(recordWith(""));
    EXPECT_EQ(onlyRequired, minimal());
    // Neither finalized nor given a recovery outcome, the record counts as still being captured.
    EXPECT_TRUE(onlyRequired.isCaptureLive());

    // The role is spelled with a hyphen: "standDown" is refused as a role, just as "stand-down" is
    // refused as an upload phase.
    EXPECT_EQ(RecordingItem::fromJson(recordWith(R"(,"role":"stand-down")")).role, RecordingRole::standDown);
    // For an optional key null means the same as no key; for a required key it fails the record.
    const auto nulls = RecordingItem::fromJson(
        recordWith(R"(,"role":null,"upload":null,"meetingTitle":null,"enrichment":null,"recoveredAt":null)"));
    EXPECT_EQ(nulls, minimal());
    // An unknown key is skipped, so a record with additional fields stays readable.
    EXPECT_EQ(RecordingItem::fromJson(recordWith(R"(,"futureField":{"x":1})")), minimal());
    EXPECT_EQ(RecordingItem::fromJson(recordWith(R"(,"meetingTitle":"a\/b")")).meetingTitle, "a/b");
    auto lowerCase = recordWith("");
    lowerCase.replace(lowerCase.find(kId), 36, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(RecordingItem::fromJson(lowerCase).id, *Uuid::parse(kId));
}

TEST(RecordingItemJson, KeepsAnEmptyListOfDroppedChannelsApartFromNone) {
    const auto item = RecordingItem::fromJson(recordWith(R"(,"recoveryDroppedChannels":[])"));
    // Stops the test here if the list is missing, since the next line dereferences it.
    ASSERT_TRUE(item.recoveryDroppedChannels);
    EXPECT_TRUE(item.recoveryDroppedChannels->empty());
    EXPECT_EQ(item.toJson(), recordWith(R"(,"recoveryDroppedChannels":[])"));
}

TEST(RecordingItemJson, ForgivesAnUnreadableCalendarOrVisibilityInTheEnrichment) {
    // The calendar's id is a number and "public" is no known visibility. Both are dropped while
    // the rest of the enrichment is kept, unlike a title of the wrong type, which fails the whole
    // record.
    const auto item = RecordingItem::fromJson(recordWith(
        R"(,"enrichment":{"isInternal":true,"sourceCalendar":{"id":1},"visibility":"public","refreshedAt":"2025-03-14T09:26:53Z"})"));
    ASSERT_TRUE(item.enrichment);
    EXPECT_TRUE(item.enrichment->isInternal);
    EXPECT_FALSE(item.enrichment->sourceCalendar);
    EXPECT_FALSE(item.enrichment->visibility);
}

// Each fragment replaces or adds one value of an otherwise good record.
class RecordingItemRefusal : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordingItemRefusal, FailsTheWholeRecord) {
    EXPECT_THROW(RecordingItem::fromJson(recordWith(GetParam())), strictjson::DecodingError) << GetParam();
}

// Values are neither converted nor rounded: "12" is no number, 12.5 no whole number, and 0 does
// not pass for false. 9223372036854775808 is one more than a signed 64-bit integer holds. Nested
// objects are held to the same rules, so an upload without its attempt or an enrichment without
// isInternal fails the record too.
INSTANTIATE_TEST_SUITE_P(
    Values, RecordingItemRefusal,
    ::testing::Values(
        R"(,"role":"standDown")", R"(,"role":"recorder")", R"(,"durationSeconds":12.5)",
        R"(,"durationSeconds":"12")", R"(,"meEncryptedBytes":9223372036854775808)", R"(,"codec":"opus")",
        R"(,"recoveryDroppedChannels":["x"])", R"(,"recoveryDroppedChannels":"me")", R"(,"recovery":"lost")",
        R"(,"upload":{"phase":"stand-down","attempt":0})", R"(,"upload":{"phase":"pending"})",
        R"(,"upload":{"phase":"pending","attempt":0,"me":{"uploadId":"nope","bytesUploaded":0,"isFinalized":false}})",
        R"(,"sendBlocked":{"at":"2025-03-14T09:26:53Z","reason":"later"})",
        R"(,"sendBlocked":{"reason":"repairRequired"})", R"(,"report":{"lastReportedAt":null})",
        R"(,"finalizedAt":"2025-03-14T09:26:53.500Z")", R"(,"uploadId":"not-a-uuid")", R"(,"isFinalized":0)",
        R"(,"meetingTitle":7)", R"(,"notesFollowUps":1.5)",
        R"(,"meFill":{"sampleRate":48000,"totalFrames":1})", R"(,"mePauses":{"points":[]})",
        R"(,"enrichment":{"refreshedAt":"2025-03-14T09:26:53Z"})",
        R"(,"enrichment":{"isInternal":false,"title":3,"refreshedAt":"2025-03-14T09:26:53Z"})"));

TEST(RecordingItemJson, FailsWithoutARequiredKeyOrWithItNull) {
    const char* const required[] = {
        "id",          "meetingExternalId", "createdAt",          "durationSeconds",
        "codec",       "meEncryptedBytes",  "themEncryptedBytes", "transcriptEncryptedBytes",
        "isFinalized", "ingestSucceeded"};
    const auto good = nlohmann::json::parse(recordWith(""));
    for (const char* key : required) {
        // Both variants start from a fresh copy of the good record, so exactly one key is spoiled
        // at a time.
        auto without = good;
        without.erase(key);
        EXPECT_THROW(RecordingItem::fromJson(without.dump()), strictjson::DecodingError) << key;
        auto nulled = good;
        nulled[key] = nullptr;
        EXPECT_THROW(RecordingItem::fromJson(nulled.dump()), strictjson::DecodingError) << key;
    }
    // Valid JSON of the wrong shape and text that is not JSON at all must raise the same error
    // type as a bad field.
    EXPECT_THROW(RecordingItem::fromJson("[]"), strictjson::DecodingError);
    EXPECT_THROW(RecordingItem::fromJson("not json"), strictjson::DecodingError);
}

TEST(RecordingItemJson, RefusesToWriteANumberJsonCannotCarry) {
    auto item = minimal();
    // JSON has no notation for infinity, so writing must throw instead of producing a record that
    // could not be read back.
    item.themTrim = ChannelTrimStats{"them", std::numeric_limits<double>::infinity(), 1};
    EXPECT_THROW((void)item.toJson(), strictjson::EncodingError);
}

TEST(RecordingItemRules, IsRetryableParkedOnlyForAQuietlyParkedFinalizedRecording) {
    // The baseline answers true, and each case below changes one thing in it, so a false answer
    // can be traced to that change alone.
    const auto parked = [] {
        auto item = minimal();
        item.isFinalized = true;
        item.report = AvailabilityReportState{std::nullopt, 4, at(1741944500)};
        return item;
    };
    struct Case {
        const char* name;
        std::function<void(RecordingItem&)> change;
        bool expected;
    };
    // Pending and terminal uploads still allow a retry, while uploaded and stood-down ones rule it
    // out. Clearing only parkedQuietAt shows that a report by itself is not enough, and a single
    // transcript byte already blocks the retry.
    const Case cases[] = {
        {"parked without an upload", [](RecordingItem&) {}, true},
        {"terminal upload", [](RecordingItem& i) { i.upload = UploadState{UploadPhase::terminal}; }, true},
        {"pending upload", [](RecordingItem& i) { i.upload = UploadState{UploadPhase::pending}; }, true},
        {"uploaded", [](RecordingItem& i) { i.upload = UploadState{UploadPhase::uploaded}; }, false},
        {"stood down", [](RecordingItem& i) { i.upload = UploadState{UploadPhase::standDown}; }, false},
        {"not parked", [](RecordingItem& i) { i.report->parkedQuietAt.reset(); }, false},
        {"no report", [](RecordingItem& i) { i.report.reset(); }, false},
        {"observer", [](RecordingItem& i) { i.role = RecordingRole::observer; }, false},
        {"elected", [](RecordingItem& i) { i.role = RecordingRole::elected; }, false},
        {"ingested", [](RecordingItem& i) { i.ingestSucceeded = true; }, false},
        {"has a transcript", [](RecordingItem& i) { i.transcriptEncryptedBytes = 1; }, false},
        {"not finalized", [](RecordingItem& i) { i.isFinalized = false; }, false},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so that changes do not add up.
        auto item = parked();
        c.change(item);
        EXPECT_EQ(item.isRetryableParked(), c.expected) << c.name;
    }
}

TEST(RecordingItemRules, DerivedValues) {
    auto item = minimal();
    item.recovery = RecoveryOutcome::abandoned;
    EXPECT_FALSE(item.isCaptureLive());
    // Cleared again so that the next check depends on isFinalized alone.
    item.recovery.reset();
    item.isFinalized = true;
    EXPECT_FALSE(item.isCaptureLive());

    // Transcript bytes do not make a channel, though they do count towards the total below: 2 + 1
    // + 9 = 12.
    item.transcriptEncryptedBytes = 9;
    EXPECT_FALSE(item.hasAnyChannel());
    item.themEncryptedBytes = 1;
    EXPECT_TRUE(item.hasAnyChannel());
    item.meEncryptedBytes = 2;
    EXPECT_EQ(item.totalEncryptedBytes(), 12);
    // With the 1 and 9 bytes still set, a plain sum would overflow the signed 64-bit type; the
    // total must stop at its maximum.
    item.meEncryptedBytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(item.totalEncryptedBytes(), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace ruzovired
