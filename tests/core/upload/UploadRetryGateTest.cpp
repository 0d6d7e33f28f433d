// The Retry gate's verdicts and sentences.
#include "upload/UploadRetryGate.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "auth/APIError.h"
#include "consent/AuthorizationError.h"
#include "consent/RecordingAuthorization.h"
#include "storage/RecordingItem.h"

namespace ruzovired {

// Checks the gate that decides what Retry may do with a recording: go on, mint its authorization
// again, or refuse with a sentence. Two builders make a recording and an authorization, table rows
// vary them, and the verdict that comes back is compared with the expected one. Later tests check
// how a verdict shrinks to a sentence, which mint errors count as final, and the exact wording.
// The printer sits outside the unnamed namespace, beside the gate's own type, so that GoogleTest
// finds it by argument-dependent lookup and can show a description when a comparison fails.
void PrintTo(const UploadRetryGate::Verdict& verdict, std::ostream* out) {
    *out << verdict.description();
}

namespace {

using GateVerdict = UploadRetryGate::Verdict;
using Instant = RecordingItem::Instant;

// The meeting id matches the one gateItem sets, so the authorization id is the part that the rows
// vary.
RecordingAuthorization authorizationWithId(std::string id) {
    RecordingAuthorization authorization;
    authorization.authorizationId = std::move(id);
    authorization.meetingId = "mtg-1";
    return authorization;
}

// A finalized recording bound to a meeting and an authorization, with an upload in the phase.
RecordingItem gateItem(std::optional<UploadPhase> phase) {
    RecordingItem item{.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                       .meetingExternalId = "evt-1"};
    item.isFinalized = true;
    item.meetingId = "mtg-1";
    item.authorizationId = "auth-1";
    // Without a phase the upload state keeps its default, which is what the "no upload state" row
    // needs.
    if (phase) {
        item.upload = UploadState{*phase};
    }
    return item;
}

// Adds a report state to gateItem's recording. The table expects that to lead to a remint while
// the upload is pending, and to a plain proceed once the phase is uploaded.
RecordingItem parkedWith(UploadPhase phase) {
    auto item = gateItem(phase);
    item.report = AvailabilityReportState{std::nullopt, 3, Instant(std::chrono::seconds(1'767'607'200))};
    return item;
}

TEST(UploadRetryGate, DecidesByTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        RecordingItem item;
        std::optional<RecordingAuthorization> authorization;
        std::optional<RecordingAuthorization> superseded;
        GateVerdict expected;
    };
    // A function rather than one shared item, so each variant below starts from a fresh recording
    // and its change can't leak into another row.
    const auto terminal = [] { return gateItem(UploadPhase::terminal); };
    auto unlinked = terminal();
    unlinked.meetingId = std::nullopt;
    // An empty meeting id still counts as linked: with the usable authorization this row proceeds,
    // where a missing id is refused.
    auto emptyMeetingId = terminal();
    emptyMeetingId.meetingId = "";
    // Serves two rows. With a usable authorization the earlier refusal no longer matters and the
    // verdict is proceed; without one it decides the outcome, ahead of the remint that "auth-1"
    // would otherwise earn.
    auto refusedBefore = terminal();
    refusedBefore.remintRefusedAt = Instant(std::chrono::seconds(1'767'600'000));
    auto noAuthorizationId = terminal();
    noAuthorizationId.authorizationId = std::nullopt;
    // Unlike the empty meeting id, an empty authorization id is treated as missing, since there is
    // nothing to mint again from.
    auto emptyAuthorizationId = terminal();
    emptyAuthorizationId.authorizationId = "";
    // Shows that the missing-meeting refusal doesn't reach a recording that awaits re-upload, even
    // with no authorization at hand.
    auto awaitingNoMeeting = gateItem(UploadPhase::awaitingReupload);
    awaitingNoMeeting.meetingId = std::nullopt;
    const auto usable = authorizationWithId("auth-2");
    // The superseded authorization matters by its id. The terminal item carries "auth-1": a
    // superseded "auth-1" gives refuseRevoked, while a superseded "auth-0" belongs to something
    // else and leaves remint("auth-1").
    const Case cases[] = {
        {"awaiting re-upload, no meeting", awaitingNoMeeting, std::nullopt, std::nullopt,
         GateVerdict::proceed()},
        {"no upload state", gateItem(std::nullopt), std::nullopt, std::nullopt, GateVerdict::proceed()},
        {"terminal without a meeting", unlinked, usable, std::nullopt,
         GateVerdict::refuse(UploadRetryGate::noMeetingRefusal)},
        {"terminal, an empty meeting id", emptyMeetingId, usable, std::nullopt, GateVerdict::proceed()},
        {"terminal, usable, refused before", refusedBefore, usable, std::nullopt, GateVerdict::proceed()},
        {"terminal, refused before", refusedBefore, std::nullopt, std::nullopt,
         GateVerdict::refuse(UploadRetryGate::remintRefusedSentence)},
        {"terminal, no authorization id", noAuthorizationId, std::nullopt, std::nullopt,
         GateVerdict::refuse(UploadRetryGate::noConsentRefusal)},
        {"terminal, an empty authorization id", emptyAuthorizationId, std::nullopt, std::nullopt,
         GateVerdict::refuse(UploadRetryGate::noConsentRefusal)},
        {"terminal, nothing superseded", terminal(), std::nullopt, std::nullopt,
         GateVerdict::remint("auth-1")},
        {"terminal, its own authorization superseded", terminal(), std::nullopt,
         authorizationWithId("auth-1"), GateVerdict::refuseRevoked()},
        {"terminal, another authorization superseded", terminal(), std::nullopt,
         authorizationWithId("auth-0"), GateVerdict::remint("auth-1")},
        {"parked and pending", parkedWith(UploadPhase::pending), std::nullopt, std::nullopt,
         GateVerdict::remint("auth-1")},
        {"parked but uploaded", parkedWith(UploadPhase::uploaded), std::nullopt, std::nullopt,
         GateVerdict::proceed()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadRetryGate::verdict(c.item, c.authorization, c.superseded), c.expected) << c.name;
    }
}

TEST(UploadRetryGate, ReducesAVerdictToTheSentenceToShow) {
    auto refusedBefore = gateItem(UploadPhase::terminal);
    refusedBefore.remintRefusedAt = Instant(std::chrono::seconds(1'767'600'000));
    // The table above gives remint("auth-1") for this same input. Reduced to a sentence it becomes
    // noConsentRefusal, because no usable authorization is present.
    EXPECT_EQ(UploadRetryGate::refusal(gateItem(UploadPhase::terminal), std::nullopt),
              std::string(UploadRetryGate::noConsentRefusal));
    EXPECT_EQ(UploadRetryGate::refusal(refusedBefore, std::nullopt),
              std::string(UploadRetryGate::remintRefusedSentence));
    // No sentence means that Retry may go ahead, so callers must tell an absent value from a text.
    EXPECT_EQ(UploadRetryGate::refusal(gateItem(UploadPhase::terminal), authorizationWithId("auth-1")),
              std::nullopt);
}

TEST(UploadRetryGate, OnlyAnInvalidRequestOrAMissingMeetingIsAFinalRemintRefusal) {
    // Wraps each rejection in an exception_ptr, the form in which the gate takes errors.
    const auto rejected = [](ConsentRejection rejection) {
        return std::make_exception_ptr(AuthorizationError::rejected(std::move(rejection)));
    };
    const std::pair<const char*, std::exception_ptr> definitive[] = {
        {"invalid params", rejected(ConsentRejection::invalidParams())},
        {"meeting not found", rejected(ConsentRejection::meetingNotFound())},
    };
    // These must not be taken as final, or one passing fault would block later remints. The
    // runtime_error carries the text "invalid_params" to show that the type counts and not the
    // message, and 42 covers a thrown value outside std::exception. The null pointer needs its own
    // answer, since std::rethrow_exception requires a non-null one.
    const std::pair<const char*, std::exception_ptr> passing[] = {
        {"forbidden", rejected(ConsentRejection::forbidden())},
        {"read-only seat", rejected(ConsentRejection::readOnlySeat())},
        {"invalid JSON", rejected(ConsentRejection::invalidJSON())},
        {"rate limited", rejected(ConsentRejection::rateLimited(30))},
        {"server failed", rejected(ConsentRejection::serverFailed("server_error"))},
        {"transport", std::make_exception_ptr(AuthorizationError::transport(APIError::unavailable("down")))},
        {"malformed", std::make_exception_ptr(AuthorizationError::malformedResponse("mint: missing id"))},
        {"another error", std::make_exception_ptr(std::runtime_error("invalid_params"))},
        {"not an exception", std::make_exception_ptr(42)},
        {"none", nullptr},
    };
    for (const auto& [name, error] : definitive) {
        EXPECT_TRUE(UploadRetryGate::isDefinitiveRemintRefusal(error)) << name;
    }
    for (const auto& [name, error] : passing) {
        EXPECT_FALSE(UploadRetryGate::isDefinitiveRemintRefusal(error)) << name;
    }
}

TEST(UploadRetryGate, SentencesUseEmDashesAndSayComputer) {
    // The dash is spelled as its three UTF-8 bytes, so the comparison doesn't depend on the source
    // encoding. The space after \x94 also ends the escape, which would otherwise swallow a
    // following hex digit.
    EXPECT_EQ(UploadRetryGate::noMeetingRefusal,
              "Orvik can't retry this recording \xE2\x80\x94 it was never linked to a meeting.");
    EXPECT_EQ(
        UploadRetryGate::noConsentRefusal,
        "Orvik can't retry this recording \xE2\x80\x94 the meeting's consent record is no longer on this "
        "computer.");
    EXPECT_EQ(UploadRetryGate::signedOutRefusal, "Sign in to Orvik, then press Retry again.");
}

}  // namespace
}  // namespace ruzovired
