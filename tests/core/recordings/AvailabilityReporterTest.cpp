// The availability report: its body built from a recording's record, and the election's answers read
// over real HTTP from a loopback workspace server through the API client.
#include "recordings/AvailabilityReporter.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/RecordingItem.h"

namespace ruzovired {

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// reporter and outside the unnamed one below. Without it, a failed comparison could not show the
// outcome's description.
void PrintTo(const AvailabilityReporter::Outcome& outcome, std::ostream* out) {
    *out << outcome.description();
}

namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using ReportOutcome = AvailabilityReporter::Outcome;

constexpr const char* kRecordingsPath = "/api/ruzovired/recordings";

// A recording that meets both conditions for a report: finalized and bound to a server meeting.
// Tests change one field of the copy to break one condition. The meeting id sent is "mtg-1", not
// the external "evt-1".
RecordingItem reportableRecording() {
    RecordingItem item{.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                       .meetingExternalId = "evt-1"};
    item.isFinalized = true;
    item.meetingId = "mtg-1";
    item.durationSeconds = 1800;
    return item;
}

// Each ratio is the share of the channel that was kept, so 0.5 for me means 50 of 100 seconds. The
// source lengths differ between the channels, 100 and 200, and an empty ratio leaves that channel
// without trim figures.
RecordingItem trimmedRecording(std::optional<double> meRatio, std::optional<double> themRatio) {
    auto item = reportableRecording();
    if (meRatio) {
        item.meTrim = ChannelTrimStats("me", 100, *meRatio * 100);
    }
    if (themRatio) {
        item.themTrim = ChannelTrimStats("them", 200, *themRatio * 200);
    }
    return item;
}

TEST(AvailabilityReport, ReportsOnlyAFinalizedRecordingBoundToAServerMeeting) {
    // Building a body needs no client, so a null one is enough as long as report() is not called.
    const AvailabilityReporter withDevice(nullptr, "dev-1");
    const AvailabilityReporter withoutDevice(nullptr, std::nullopt);

    auto unfinished = reportableRecording();
    unfinished.isFinalized = false;
    EXPECT_FALSE(withDevice.body(unfinished));
    auto unbound = reportableRecording();
    unbound.meetingId = std::nullopt;
    EXPECT_FALSE(withDevice.body(unbound));

    // With no trim figures, channelHealth is still present as an empty object. A missing device id
    // is different: its key is left out altogether and not sent as null.
    const nlohmann::json expected = {{"meetingId", "mtg-1"},
                                     {"durationSeconds", 1800},
                                     {"channelHealth", nlohmann::json::object()},
                                     {"deviceId", "dev-1"}};
    EXPECT_EQ(nlohmann::json(*withDevice.body(reportableRecording())), expected);
    auto expectedWithout = expected;
    expectedWithout.erase("deviceId");
    EXPECT_EQ(nlohmann::json(*withoutDevice.body(reportableRecording())), expectedWithout);
}

// The overall figure is the lower of the two channel shares. All three values appear together or
// not at all, so one channel without usable figures empties the whole map.
TEST(AvailabilityReport, CoverageIsTheShareEachChannelKeptInPercentWithOneDecimal) {
    using Coverage = std::map<std::string, double>;
    struct Case {
        const char* name;
        RecordingItem item;
        Coverage expected;
    };
    const auto coverage = [](double pct, double me, double them) {
        return Coverage{{"coverage_pct", pct}, {"coverage_me", me}, {"coverage_them", them}};
    };
    auto meSourceZero = trimmedRecording(0.5, 0.5);
    // A source length of 0 would make the share a division by zero, so the channel counts as
    // having no figures.
    meSourceZero.meTrim->sourceSeconds = 0;
    // Shares are capped at 100 and rounded to one decimal: 0.98765 is 98.765 percent and reads
    // 98.8, 1.2 is held at 100, and 0.00049 is 0.049 percent and reads 0.
    const Case cases[] = {
        {"half and four fifths", trimmedRecording(0.5, 0.8), coverage(50, 50, 80)},
        {"the lower channel is them", trimmedRecording(0.9, 0.25), coverage(25, 90, 25)},
        {"rounded to one decimal", trimmedRecording(0.98765, 1), coverage(98.8, 98.8, 100)},
        {"more kept than recorded", trimmedRecording(1.2, 1), coverage(100, 100, 100)},
        {"almost nothing", trimmedRecording(0.00049, 1), coverage(0, 0, 100)},
        {"nothing kept", trimmedRecording(0, 1), coverage(0, 0, 100)},
        {"only me trimmed", trimmedRecording(0.5, std::nullopt), {}},
        {"only them trimmed", trimmedRecording(std::nullopt, 0.5), {}},
        {"me without source length", meSourceZero, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AvailabilityReporter::channelHealth(c.item), c.expected) << c.name;
    }
    // Checks the same empty result inside a built body, where it must become a JSON object and not
    // null or an array.
    EXPECT_EQ(
        nlohmann::json(*AvailabilityReporter(nullptr, std::nullopt).body(trimmedRecording(0.5, std::nullopt)))
            .at("channelHealth"),
        nlohmann::json::object());
}

TEST(AvailabilityReport, EveryServerErrorBecomesAnOutcome) {
    struct Case {
        const char* name;
        APIError error;
        ReportOutcome expected;
    };
    // For a 429 the status decides: even with the code "recording_disabled" it is a rate limit,
    // with the wait passed on if there is one. The same code on a 403 means sending is suppressed.
    // Other rejections are refused with the server's code as text, or "rejected 404" and the like
    // when no code came.
    const Case cases[] = {
        {"bad request", APIError::badRequest("invalid_params"), ReportOutcome::refused("invalid_params")},
        {"repair required", APIError::repairRequired(),
         ReportOutcome::suppressed(SendBlock::Reason::repairRequired)},
        {"unavailable", APIError::unavailable("HTTP 503 after 6 attempts"),
         ReportOutcome::transient("HTTP 503 after 6 attempts")},
        {"illegal transition", APIError::illegalTransition(PairingState::paired, PairingState::unpaired),
         ReportOutcome::refused("pairing state machine refused the request")},
        {"429 recording disabled", APIError::rejected(429, "recording_disabled", 12.5),
         ReportOutcome::rateLimited(12.5)},
        {"429 without a wait", APIError::rejected(429, std::nullopt, std::nullopt),
         ReportOutcome::rateLimited(std::nullopt)},
        {"403 recording disabled", APIError::rejected(403, "recording_disabled", std::nullopt),
         ReportOutcome::suppressed(SendBlock::Reason::recordingDisabled)},
        {"403 not elected", APIError::rejected(403, "not_elected", std::nullopt),
         ReportOutcome::refused("not_elected")},
        {"404 without a code", APIError::rejected(404, std::nullopt, std::nullopt),
         ReportOutcome::refused("rejected 404")},
        {"426 without a code", APIError::rejected(426, std::nullopt, std::nullopt),
         ReportOutcome::refused("rejected 426")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AvailabilityReporter::outcome(c.error), c.expected) << c.name;
    }
}

// Runs the reporter against a loopback server. Members are built in the order declared, which
// matters: the client needs the server and the credentials, and the reporter needs the client.
class AvailabilityReporterTest : public ::testing::Test {
  protected:
    // The pairing is stored before a test sends anything, into the same credential store the
    // client was given.
    void SetUp() override { testing::storePairing(*credentials); }

    // The handler captures its own copy of the answer, because it runs later than this call.
    // Calling this again for the same path must replace the earlier answer, which the table test
    // relies on.
    void answerWith(const LoopbackAnswer& answer) {
        server.respond("POST", kRecordingsPath, [answer](const testing::RecordedRequest&) { return answer; });
    }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    testing::LoopbackClient loopback{server, credentials};
    AvailabilityReporter reporter{loopback.client(0), "dev-1"};
};

TEST_F(AvailabilityReporterTest, PostsTheBodyAndReadsTheElectedRole) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        ReportOutcome expected;
    };
    // Puts the given fields after a fixed meeting id, so a case spells out only what differs. The
    // text must be a valid run of JSON members without a leading comma.
    const auto election = [](const std::string& fields) {
        return LoopbackAnswer::json(200, R"({"meetingId":"mtg-1",)" + fields + "}");
    };
    // A readable answer needs a meeting id and a role, and a wait must be a number; otherwise the
    // outcome is transient. The meeting id need not match the one sent. Roles are matched with
    // letter case, so "Recorder" is unknown and keeps its text. A missing elected device or wait
    // becomes an empty optional. For the 429 the wait of 60 comes from the Retry-After header and
    // not from the body.
    const Case cases[] = {
        {"pending", election(R"("role":"pending")"), ReportOutcome::pending(std::nullopt)},
        {"pending with a wait", election(R"("role":"pending","retryAfterSeconds":30)"),
         ReportOutcome::pending(30)},
        {"recorder", election(R"("role":"recorder","electedDeviceId":"dev-1")"),
         ReportOutcome::recorder("dev-1")},
        {"observer", election(R"("role":"observer","electedDeviceId":"dev-2")"),
         ReportOutcome::observer("dev-2")},
        {"observer without a device", election(R"("role":"observer")"),
         ReportOutcome::observer(std::nullopt)},
        {"stand-down", election(R"("role":"stand-down")"), ReportOutcome::standDown()},
        {"another meeting's answer", LoopbackAnswer::json(200, R"({"meetingId":"other","role":"recorder"})"),
         ReportOutcome::recorder(std::nullopt)},
        {"a role in other letter case", election(R"("role":"Recorder")"),
         ReportOutcome::unknownRole("Recorder")},
        {"no role", election(R"("electedDeviceId":"dev-1")"),
         ReportOutcome::transient("unreadable election response")},
        {"a wait given as text", election(R"("role":"pending","retryAfterSeconds":"30")"),
         ReportOutcome::transient("unreadable election response")},
        {"no meeting id", LoopbackAnswer::json(200, R"({"role":"pending"})"),
         ReportOutcome::transient("unreadable election response")},
        {"not JSON", LoopbackAnswer::json(200, "role=pending"),
         ReportOutcome::transient("unreadable election response")},
        {"429 recording disabled",
         LoopbackAnswer::json(429, R"({"error":"recording_disabled"})").withHeader("Retry-After", "60"),
         ReportOutcome::rateLimited(60)},
        {"403 recording disabled", LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
         ReportOutcome::suppressed(SendBlock::Reason::recordingDisabled)},
        {"403 not elected", LoopbackAnswer::json(403, R"({"error":"not_elected"})"),
         ReportOutcome::refused("not_elected")},
        {"404 without a code", LoopbackAnswer::withStatus(404), ReportOutcome::refused("rejected 404")},
    };
    const auto body = *reporter.body(trimmedRecording(0.5, 0.8));
    for (const auto& c : cases) {
        answerWith(c.answer);
        EXPECT_EQ(reporter.report(body), c.expected) << c.name;
        // The server keeps requests from earlier cases too, so the last one belongs to this case.
        const auto sent = server.requests().back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, kRecordingsPath);
        EXPECT_EQ(nlohmann::json::parse(sent.body), nlohmann::json(body)) << c.name;
    }
}

// Only the kind is fixed and the text just has to be there, since its wording can include the
// number of attempts the client made.
TEST_F(AvailabilityReporterTest, AServerThatStaysDownIsTransient) {
    answerWith(LoopbackAnswer::withStatus(503));
    const auto outcome = reporter.report(*reporter.body(reportableRecording()));
    EXPECT_EQ(outcome.kind(), ReportOutcome::Kind::transient) << outcome.description();
    EXPECT_FALSE(outcome.text().empty());
}

TEST_F(AvailabilityReporterTest, ABodyJsonCannotCarryIsRefusedWithoutSending) {
    auto body = *reporter.body(reportableRecording());
    // JSON has no form for NaN, and the JSON library would write it as null without an error. The
    // reporter therefore has to find it before encoding, and the empty request list below shows
    // that nothing was sent.
    body["channelHealth"]["coverage_me"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(reporter.report(body),
              ReportOutcome::refused(
                  "unencodable report body: a number JSON cannot carry (infinite or not a number)"));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AvailabilityReporterTest, AStoppedReportIsTransient) {
    answerWith(LoopbackAnswer::json(200, R"({"meetingId":"mtg-1","role":"recorder"})"));
    std::stop_source stop;
    // The stop is requested before the report begins. The server stands ready to answer
    // "recorder", so getting "cancelled" shows that the stop takes precedence over an available
    // answer.
    stop.request_stop();
    EXPECT_EQ(reporter.report(*reporter.body(reportableRecording()), stop.get_token()),
              ReportOutcome::transient("cancelled"));
}

}  // namespace
}  // namespace ruzovired
