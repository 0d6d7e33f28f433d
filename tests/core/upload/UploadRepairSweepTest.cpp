// The repair sweep end to end: the real authorization client re-minting over HTTP to a loopback
// server, a real ledger file and a real recording store.
#include "upload/UploadRepairSweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SweepTestKit.h"
#include "consent/AuthorizationClient.h"

namespace ruzovired {

// Googletest finds this printer by argument-dependent lookup, which doesn't look through
// using-directives. It therefore has to stay in the namespace that encloses UploadRepairSweep;
// inside the unnamed namespace below, a failed comparison would no longer print the five counts by
// name.
void PrintTo(const UploadRepairSweep::Outcome& outcome, std::ostream* out) {
    *out << "(rearmed " << outcome.rearmed << ", refreshed " << outcome.refreshed << ", refused "
         << outcome.refused << ", stranded " << outcome.stranded << ", left " << outcome.left << ")";
}

namespace {

using namespace std::chrono_literals;
using RepairOutcome = UploadRepairSweep::Outcome;
using testing::LoopbackAnswer;

// Both the scripted answers and the request count are bound to this path, so a "no request" check
// only speaks for POSTs sent here.
constexpr const char* kRemintPath = "/api/ruzovired/recording-authorization";
constexpr const char* kThisDevice = "dev-mine";

// The arguments go positionally into the Outcome's braces, so their order must match the order of
// its members. All five are the same integer type, so a swap would compile unnoticed.
RepairOutcome repairCounts(std::int64_t rearmed, std::int64_t refreshed, std::int64_t refused,
                           std::int64_t stranded, std::int64_t left) {
    return {rearmed, refreshed, refused, stranded, left};
}

// A parked upload that had come some way: two channels, an attempt made, a wait set.
UploadState parkedState() {
    // Every field listed carries a distinctive value, so a sweep that dropped a channel or reset a
    // counter would differ from the expected state in the whole-state comparisons.
    return UploadState{.phase = UploadPhase::awaitingRepair,
                       .me = ChannelUpload{*Uuid::parse("5B0D7C1E-2F3A-4B5C-8D6E-7F8091A2B3C4")},
                       .them = ChannelUpload{*Uuid::parse("C4B3A291-807F-4E6D-9C5B-4A3F2E1D0C7B")},
                       .attempt = 2,
                       .healAttempts = 1,
                       .lastError = "finalize returned 401",
                       .notBefore = UploadState::Instant(std::chrono::seconds(1741990000))};
}

// The parked state as the sweep leaves it: the new phase, no wait, the reason when one is given.
UploadState parkedStateSettledAs(UploadPhase phase, std::optional<std::string> lastError = std::nullopt) {
    // Starts from the parked state and changes only what settling may change. Comparing against
    // the result thus also checks that both channels, attempt 2 and heal attempt 1 survive the
    // sweep.
    auto state = parkedState();
    state.phase = phase;
    state.notBefore.reset();
    // Without a given reason the old "finalize returned 401" stays in the expectation, which is
    // what a return to pending must show.
    if (lastError) {
        state.lastError = std::move(lastError);
    }
    return state;
}

// Differs from the parked state in its phase alone, wait and last error included, so any
// difference in how the sweep treats it comes from the phase.
UploadState stateIn(UploadPhase phase) {
    auto state = parkedState();
    state.phase = phase;
    return state;
}

class UploadRepairSweepTest : public testing::SweepFixture {
  protected:
    // The sweep gets the fixture's own store and ledger, so a test can arrange both beforehand and
    // read the results back afterwards. Passing nullopt stands for a computer that doesn't know
    // its device id.
    UploadRepairSweep sweep(std::optional<std::string> currentDeviceId = kThisDevice) {
        return UploadRepairSweep(store, ledger, UploadRepairSweep::reasserting(client),
                                 std::move(currentDeviceId));
    }
    // The meeting's authorization as the ledger keeps it, minted by the device named.
    void authorize(const std::string& meetingExternalId, std::optional<std::string> mintedBy) {
        // Asserted an hour ago and valid for two, so it has an hour left on the test clock and
        // counts as usable whoever minted it.
        const auto asserted = wallNow.load() - 1h;
        // The ids are derived from the meeting: "m1" gives "auth-old-m1" and "srv-m1". The first
        // comes back as reassertionOf in the re-mint request, and the 2 as its
        // disclosureTextVersion.
        ledger.save(
            RecordingAuthorization{"auth-old-" + meetingExternalId, "srv-" + meetingExternalId, std::nullopt,
                                   asserted, asserted + 2h, false, 2, std::move(mintedBy)},
            meetingExternalId);
    }
    // Every re-mint request from now on gets this answer.
    void answerRemints(const LoopbackAnswer& answer) {
        // The handler runs later, when the request arrives, so it captures the answer by value; a
        // reference could outlive the temporary the caller passed in.
        server.respond("POST", kRemintPath, [answer](const testing::RecordedRequest&) { return answer; });
    }
    // The answer names "someone-else" as the minting device on purpose: the ledger is later
    // expected to hold this computer's id, which must then come from the client and not from the
    // server.
    void answerRemintsWithANewAuthorization() {
        answerRemints(LoopbackAnswer::json(
            200, R"({"authorizationId":"auth-new","meetingId":"srv-m1","assertedAt":"2025-03-14T12:00:00Z",)"
                 R"("expiresAt":"2025-03-14T14:00:00Z","mintedByDeviceId":"someone-else"})"));
    }
    std::size_t remints() const { return server.requestCount("POST", kRemintPath); }
    std::vector<std::string> repairLines() const { return log.messagesIn("upload.repair"); }

    // Built from the api and ledger of the base fixture, which are constructed before this
    // initializer runs. The client always knows its device id, even in a test that withholds the
    // id from the sweep.
    std::shared_ptr<const AuthorizationClient> client =
        std::make_shared<AuthorizationClient>(api, ledger, kThisDevice);
};

// ---- Nothing to repair ----

TEST_F(UploadRepairSweepTest, AStoreWithNothingOnItsWayGivesZerosAndNoSummary) {
    // An authorization minted elsewhere would call for a re-mint if any recording were still on
    // its way, so zero requests below show that these three phases are passed over.
    authorize("m1", "elsewhere");
    const auto uploaded = finishedRecording("m1", stateIn(UploadPhase::uploaded));
    const auto terminal = finishedRecording("m1", stateIn(UploadPhase::terminal));
    const auto standDown = finishedRecording("m1", stateIn(UploadPhase::standDown));
    const std::vector<std::string> before{metaOf(uploaded), metaOf(terminal), metaOf(standDown)};

    EXPECT_EQ(sweep().run(), RepairOutcome{});

    EXPECT_EQ((std::vector<std::string>{metaOf(uploaded), metaOf(terminal), metaOf(standDown)}), before);
    EXPECT_EQ(remints(), 0U);
    EXPECT_TRUE(repairLines().empty());
}

TEST_F(UploadRepairSweepTest, AnEmptyStoreGivesZeros) {
    EXPECT_EQ(sweep().run(), RepairOutcome{});
    EXPECT_TRUE(repairLines().empty());
}

TEST_F(UploadRepairSweepTest, ARecordingStillBeingCapturedIsNoCandidate) {
    // The recording is begun and given audio but not finished, unlike those from
    // finishedRecording. Its state is set to parked by hand, leaving the unfinished capture as the
    // only reason to skip it.
    const auto id = store->begin("m1", std::nullopt).id;
    store->appendChannel(RecordingChannel::me, id, testing::bytesOf("audio"));
    store->setUploadState(parkedState(), id);

    // It isn't even counted as left, since that count is for parked uploads the sweep considered
    // and could not settle.
    EXPECT_EQ(sweep().run(), RepairOutcome{});
    EXPECT_EQ(storedState(id).phase, UploadPhase::awaitingRepair);
}

// ---- No usable authorization ----

struct StrandingCase {
    // Becomes the suffix of the generated test name, so it must be unique within its table and
    // made of letters and digits.
    const char* name;
    // Leaves the meeting "m1" without a usable authorization in a readable ledger.
    void (*arrange)(AuthorizationStore& ledger, AuthorizationStore::Instant now);
};

const StrandingCase kStrandingCases[] = {
    {"NoneStored", [](AuthorizationStore&, AuthorizationStore::Instant) {}},
    {"RevokedAfterItWasAsserted",
     [](AuthorizationStore& ledger, AuthorizationStore::Instant now) {
         // Asserted two hours ago and, on the next call, superseded one hour ago, so the
         // revocation falls after the assertion. It names this computer as the minter, which shows
         // that owning an authorization doesn't help once it is revoked.
         ledger.save(
             RecordingAuthorization{"auth-old", "srv-m1", std::nullopt, now - 2h, now, false, 2, kThisDevice},
             "m1");
         ledger.markSuperseded("m1", now - 1h);
     }},
};

class UploadRepairSweepStrandingTest : public UploadRepairSweepTest,
                                       public ::testing::WithParamInterface<StrandingCase> {};

TEST_P(UploadRepairSweepStrandingTest, AParkedUploadWithoutAUsableAuthorizationIsGivenUp) {
    GetParam().arrange(ledger, wallNow.load());
    const auto parked = finishedRecording("m1", parkedState());
    // Same meeting, also without authorization, but not parked: it must appear in no count and
    // keep its metadata, because only a parked upload is given up.
    const auto pending = finishedRecording("m1", stateIn(UploadPhase::pending));
    const auto pendingMeta = metaOf(pending);

    EXPECT_EQ(sweep().run(), repairCounts(0, 0, 0, 1, 0));

    // Compares the whole state: terminal phase, wait cleared, the old finalize error replaced by
    // the reason, everything else as it was.
    EXPECT_EQ(storedState(parked),
              parkedStateSettledAs(UploadPhase::terminal, "re-arm impossible: no usable authorization"));
    EXPECT_EQ(metaOf(pending), pendingMeta);
    EXPECT_EQ(remints(), 0U);
    // The exact list of lines is compared: one naming the stranded recording, then the summary. An
    // extra line for the pending recording would fail here.
    EXPECT_EQ(repairLines(),
              (std::vector<std::string>{
                  "repair sweep: " + parked.string() + " has no usable authorization — terminal",
                  "repair sweep: re-armed 0, refreshed 0, refused 0, stranded 1, left 0"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadRepairSweepStrandingTest, ::testing::ValuesIn(kStrandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A ledger that cannot be read ----

struct UnreadableLedgerCase {
    const char* name;
    // Takes the ledger as const because each case damages the files behind it directly and only
    // asks the ledger for their paths.
    void (*arrange)(const AuthorizationStore& ledger);
};

const UnreadableLedgerCase kUnreadableLedgerCases[] = {
    {"AFolderInTheLedgersPlace",
     [](const AuthorizationStore& ledger) { std::filesystem::create_directory(ledger.fileURL()); }},
    {"AFileThatDoesNotDecode",
     [](const AuthorizationStore& ledger) { testing::writeText(ledger.fileURL(), "{\"authorizations\":"); }},
    {"TheSetAsideMarkerOfAnEarlierTear",
     [](const AuthorizationStore& ledger) { testing::writeText(ledger.incompleteMarkerURL(), ""); }},
};

class UploadRepairSweepUnreadableLedgerTest : public UploadRepairSweepTest,
                                              public ::testing::WithParamInterface<UnreadableLedgerCase> {};

// The counterpart of the stranding test: an unreadable ledger doesn't prove that an authorization
// is missing, so nothing may be made terminal on its account.
TEST_P(UploadRepairSweepUnreadableLedgerTest, ParkedUploadsStayParkedAndCountAsLeft) {
    GetParam().arrange(ledger);
    const auto first = finishedRecording("m1", parkedState());
    const auto second = finishedRecording("m2", parkedState());
    const auto pending = finishedRecording("m1", stateIn(UploadPhase::pending));
    const std::vector<std::string> before{metaOf(first), metaOf(second), metaOf(pending)};

    // Two parked uploads count as left. The pending one isn't counted, or this would be 3.
    EXPECT_EQ(sweep().run(), repairCounts(0, 0, 0, 0, 2));

    EXPECT_EQ((std::vector<std::string>{metaOf(first), metaOf(second), metaOf(pending)}), before);
    EXPECT_EQ(remints(), 0U);
    EXPECT_EQ(
        repairLines(),
        (std::vector<std::string>{"repair sweep: re-armed 0, refreshed 0, refused 0, stranded 0, left 2"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadRepairSweepUnreadableLedgerTest,
                         ::testing::ValuesIn(kUnreadableLedgerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Minted by this computer ----

TEST_F(UploadRepairSweepTest,
       AParkedUploadWhoseAuthorizationThisComputerMintedGoesBackToPendingWithoutARequest) {
    authorize("m1", kThisDevice);
    // The meeting id has spaces and a newline around it while the ledger knows "m1", so the upload
    // is re-armed only if the id is trimmed before the lookup.
    const auto parked = finishedRecording(" m1 \n", parkedState());
    // Waiting for a re-upload is not the same as being parked for repair: this recording must keep
    // its phase and its wait although its authorization is usable.
    const auto waiting = finishedRecording("m1", stateIn(UploadPhase::awaitingReupload));
    const auto waitingMeta = metaOf(waiting);

    EXPECT_EQ(sweep().run(), repairCounts(1, 0, 0, 0, 0));

    // No reason is passed, so the earlier error text is expected to stay while the phase changes
    // and the wait is cleared.
    EXPECT_EQ(storedState(parked), parkedStateSettledAs(UploadPhase::pending));
    EXPECT_EQ(metaOf(waiting), waitingMeta);
    EXPECT_EQ(remints(), 0U);
    EXPECT_EQ(
        repairLines(),
        (std::vector<std::string>{"repair sweep: re-armed 1, refreshed 0, refused 0, stranded 0, left 0"}));
}

TEST_F(UploadRepairSweepTest, WithoutThisComputersDeviceIdEvenItsOwnAuthorizationIsMintedAgain) {
    authorize("m1", kThisDevice);
    answerRemintsWithANewAuthorization();
    const auto parked = finishedRecording("m1", parkedState());

    // With no id to compare, the sweep can't recognise the authorization as its own and asks for a
    // new one, where the same setup with the id known sends no request.
    EXPECT_EQ(sweep(std::nullopt).run(), repairCounts(1, 0, 0, 0, 0));

    EXPECT_EQ(remints(), 1U);
    EXPECT_EQ(storedState(parked).phase, UploadPhase::pending);
}

TEST_F(UploadRepairSweepTest, AParkedUploadWithABlankMeetingIdIsLeftAlone) {
    authorize("m1", kThisDevice);
    // Nothing remains of this id after trimming. The usable authorization stored for "m1" must not
    // be applied to it.
    const auto parked = finishedRecording(" \n\t", parkedState());
    const auto meta = metaOf(parked);

    // Counted as left and not as stranded, since stranding would end the upload for good.
    EXPECT_EQ(sweep().run(), repairCounts(0, 0, 0, 0, 1));

    EXPECT_EQ(metaOf(parked), meta);
    EXPECT_EQ(remints(), 0U);
}

// ---- Minted elsewhere: one re-mint per meeting ----

TEST_F(UploadRepairSweepTest, ThreeParkedUploadsOfOneMeetingShareOneSuccessfulReMint) {
    authorize("m1", "someone-else");
    answerRemintsWithANewAuthorization();
    const auto ids =
        std::vector{finishedRecording("m1", parkedState()), finishedRecording("m1", parkedState()),
                    finishedRecording("m1", parkedState())};

    // All three count as re-armed and none as refreshed, although the authorization was re-minted
    // on the way: refreshed is kept for uploads that weren't parked.
    EXPECT_EQ(sweep().run(), repairCounts(3, 0, 0, 0, 0));

    // An assertion and not an expectation, because the next check reads the first request and
    // would be undefined on an empty list.
    ASSERT_EQ(remints(), 1U);
    // Compared as parsed JSON, so key order doesn't matter but an extra or missing field does.
    EXPECT_EQ(
        nlohmann::json::parse(server.requests().front().body),
        nlohmann::json(
            {{"meetingExternalId", "m1"}, {"reassertionOf", "auth-old-m1"}, {"disclosureTextVersion", 2}}));
    for (const auto& id : ids) {
        EXPECT_EQ(storedState(id).phase, UploadPhase::pending);
        EXPECT_FALSE(storedState(id).notBefore);
    }
    const auto reminted = ledger.usableAuthorization("m1");
    ASSERT_TRUE(reminted);
    EXPECT_EQ(reminted->authorizationId, "auth-new");
    // This is what lets one request serve all three uploads: once the ledger names this computer,
    // the remaining ones are handled like any authorization minted here.
    EXPECT_EQ(reminted->mintedByDeviceId, kThisDevice);
    EXPECT_EQ(
        repairLines(),
        (std::vector<std::string>{"repair sweep: re-armed 3, refreshed 0, refused 0, stranded 0, left 0"}));
}

TEST_F(UploadRepairSweepTest, AnUploadThatIsNotParkedOnlyHasItsAuthorizationRefreshed) {
    authorize("m1", "someone-else");
    answerRemintsWithANewAuthorization();
    const auto pending = finishedRecording("m1", stateIn(UploadPhase::pending));
    // A recording with no upload state at all, which shares the meeting. Whichever of the two is
    // listed first triggers the refresh, so the count is 1 in either order.
    const auto unstarted = finishedRecording("m1", std::nullopt);
    const std::vector<std::string> before{metaOf(pending), metaOf(unstarted)};

    // Once re-minted, the authorization is this computer's own: the second recording has nothing to
    // refresh.
    EXPECT_EQ(sweep().run(), repairCounts(0, 1, 0, 0, 0));

    EXPECT_EQ(remints(), 1U);
    // A refresh changes the ledger only; the recordings' own metadata stays identical.
    EXPECT_EQ((std::vector<std::string>{metaOf(pending), metaOf(unstarted)}), before);
    EXPECT_EQ(ledger.usableAuthorization("m1")->authorizationId, "auth-new");
}

struct RemintFailureCase {
    const char* name;
    LoopbackAnswer answer;
    // The first parked upload's fate: given up with this text, or left parked when empty.
    std::string givenUpWith;
};

// The first three answers are refusals, and the server's error code ends up in the stored reason.
// The others, from rate limiting to a 200 that doesn't decode, settle nothing, so the upload stays
// parked for a later sweep.
const RemintFailureCase kRemintFailureCases[] = {
    {"MeetingNotFound", LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})"),
     "re-mint refused: meeting_not_found"},
    {"RecordingDisabled", LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
     "re-mint refused: recording_disabled"},
    {"AnUnexpectedConflict", LoopbackAnswer::json(409, R"({"error":"consent_changed"})"),
     "re-mint refused: consent_changed"},
    {"RateLimited", LoopbackAnswer::json(429, R"({"error":"rate_limited"})").withHeader("Retry-After", "30"),
     ""},
    {"InvalidParams", LoopbackAnswer::json(400, R"({"error":"invalid_params"})"), ""},
    {"AnUnexplainedBadRequest", LoopbackAnswer::json(400, R"({"error":"what_is_this"})"), ""},
    {"ServerError", LoopbackAnswer::json(500, R"({"error":"boom"})"), ""},
    {"AnAnswerThatDoesNotDecode", LoopbackAnswer::json(200, R"({"authorizationId":7})"), ""},
};

class UploadRepairSweepRemintFailureTest : public UploadRepairSweepTest,
                                           public ::testing::WithParamInterface<RemintFailureCase> {};

TEST_P(UploadRepairSweepRemintFailureTest, OneRequestDecidesForEveryUploadOfTheMeeting) {
    const auto& failure = GetParam();
    authorize("m1", "someone-else");
    answerRemints(failure.answer);
    // A refusal falls on the first upload the sweep meets, so the ids are put in listing order;
    // creation order need not match it, and the checks on ids[0] would then look at the wrong
    // recording.
    const auto ids =
        inListingOrder({finishedRecording("m1", parkedState()), finishedRecording("m1", parkedState()),
                        finishedRecording("m1", parkedState())});
    std::vector<std::string> before;
    for (const auto& id : ids) {
        before.push_back(metaOf(id));
    }

    const bool refused = !failure.givenUpWith.empty();
    // A refusal gives 1 refused and 2 left, any other failure 3 left. The sum is three both ways,
    // so no upload goes uncounted.
    EXPECT_EQ(sweep().run(), refused ? repairCounts(0, 0, 1, 0, 2) : repairCounts(0, 0, 0, 0, 3));

    EXPECT_EQ(remints(), 1U);
    if (refused) {
        EXPECT_EQ(storedState(ids[0]), parkedStateSettledAs(UploadPhase::terminal, failure.givenUpWith));
    } else {
        EXPECT_EQ(metaOf(ids[0]), before[0]);
    }
    // Even after a refusal the other two keep their metadata unchanged: the failed request isn't
    // repeated for them in this run, nor are they given up along with the first.
    EXPECT_EQ(metaOf(ids[1]), before[1]);
    EXPECT_EQ(metaOf(ids[2]), before[2]);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadRepairSweepRemintFailureTest, ::testing::ValuesIn(kRemintFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadRepairSweepTest, WithoutAnAuthorizationClientParkedUploadsWaitForThePairing) {
    authorize("m1", "someone-else");
    const auto parked = finishedRecording("m1", parkedState());
    const auto meta = metaOf(parked);

    // Uses a null client in place of the fixture's. The authorization was minted elsewhere and
    // would need a re-mint, so the upload can only be left.
    const UploadRepairSweep unpaired(store, ledger, UploadRepairSweep::reasserting(nullptr), kThisDevice);
    EXPECT_EQ(unpaired.run(), repairCounts(0, 0, 0, 0, 1));

    EXPECT_EQ(metaOf(parked), meta);
    EXPECT_EQ(remints(), 0U);
}

TEST_F(UploadRepairSweepTest, EachMeetingIsDecidedOnItsOwn) {
    authorize("m1", "someone-else");
    authorize("m2", "someone-else");
    // One handler serves both meetings and picks its answer from the request body, so the result
    // doesn't depend on which meeting the sweep reaches first.
    server.respond("POST", kRemintPath, [](const testing::RecordedRequest& request) {
        if (nlohmann::json::parse(request.body).at("meetingExternalId") == "m2") {
            return LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})");
        }
        return LoopbackAnswer::json(
            200, R"({"authorizationId":"auth-new","meetingId":"srv-m1","assertedAt":"2025-03-14T12:00:00Z",)"
                 R"("expiresAt":"2025-03-14T14:00:00Z"})");
    });
    const auto first = finishedRecording("m1", parkedState());
    const auto second = finishedRecording("m2", parkedState());

    // One re-armed for "m1" and one refused for "m2": the refusal of one meeting neither stops nor
    // taints the other.
    EXPECT_EQ(sweep().run(), repairCounts(1, 0, 1, 0, 0));

    EXPECT_EQ(remints(), 2U);
    EXPECT_EQ(storedState(first).phase, UploadPhase::pending);
    EXPECT_EQ(storedState(second).phase, UploadPhase::terminal);
}

}  // namespace
}  // namespace ruzovired
