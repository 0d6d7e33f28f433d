// The development server's workspace server over HTTP, across restarts: a new server object over
// the same state folder is what the next development run starts.
#include <gtest/gtest.h>

#include <httplib.h>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "auth/RuzoviredEndpoint.h"
#include "common/TempDir.h"
#include "servers/dev/DevScenario.h"
#include "servers/dev/DevWorkspaceServer.h"
#include "support/Base64.h"

namespace ruzovired::testing {
namespace {

// One id in two places: the scenario's user and the token's `sub` claim, so that the bearer of
// each request is the user the server was loaded with.
constexpr const char* kUserId = "7c1f0e52-93a4-4b6d-8e21-5f0a9d3c6b18";
// Given to the scenario as its workspace and sent by send() in X-Orvik-Org; keep the two on the
// same constant.
constexpr const char* kWorkspaceId = "2b8e4d17-6a03-4c9f-b5e2-81d7f4a0c936";
// The scenario's only deal. Classifying a meeting with it is accepted, and a deal id outside the
// scenario is answered with 400.
constexpr const char* kDealId = "0d5c2a71-48e9-4f3b-9a16-c7e2b8d4f053";

// The scenario leaves the meeting's ids out, so that each load makes them up; `starts` and
// `lasts` in seconds.
nlohmann::json scenarioJson(int starts, int lasts) {
    // The braces decide the JSON type: a list made up only of pairs that begin with a string
    // becomes an object. The extra pair around the deal therefore makes `deals` an array holding
    // one object.
    return {{"user", {{"id", kUserId}, {"email", "kit@example.invalid"}, {"displayName", "Kit Tester"}}},
            {"workspace", {{"id", kWorkspaceId}, {"name", "Test workspace"}, {"role", "member"}}},
            {"meeting",
             {{"startsInSeconds", starts},
              {"durationSeconds", lasts},
              {"row", {{"title", "Planning"}, {"attendeeSetHash", "hash-1"}}}}},
            {"followingMeeting", {{"startsAfterSeconds", 3600}, {"row", {{"title", "Retro"}}}}},
            {"election", {{"role", "recorder"}}},
            {"notes", {{"decisions", 1}, {"followUps", 0}, {"hasSummary", true}}},
            {"deals", {{{"id", kDealId}, {"name", "Example renewal"}, {"accountName", "Example Ltd"}}}}};
}

// An access token as the development auth provider issues it (its signature is never checked).
std::string accessToken() {
    // The `exp` claim counts seconds since the epoch; an hour ahead outlasts a test run. It is
    // computed anew for each request.
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
                            (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch())
                            .count();
    return "e30." + base64UrlEncode(nlohmann::json{{"sub", kUserId}, {"exp", expiry}}.dump()) + ".unsigned";
}

// What send() brings back. Status 0 means that no answer came. A body that is no JSON is held as a
// discarded value, on which at() and value() throw and so fail the test.
struct Answer {
    int status = 0;
    nlohmann::json body;
};

// GoogleTest builds a new fixture for each test, so each begins with its own folder and no kept
// state. The constructor only writes the scenario; a test has to call restart() before it sends
// anything, because the helpers use `server` without checking that it is there.
class DevWorkspaceServerTest : public ::testing::Test {
  protected:
    // By default the meeting ends 180 + 1800 = 1980 seconds after the start, so a restart within a
    // test still finds it ahead and has to keep it.
    DevWorkspaceServerTest() { useScenario(scenarioJson(180, 1800)); }

    // Takes effect at the next restart(), which is when the file is read. The temporary stream
    // closes at the end of the statement, so the file is complete by then.
    void useScenario(const nlohmann::json& scenario) {
        std::ofstream(folder / "scenario.json") << scenario.dump();
    }

    // Stops the running server, if any, and starts a new one over the same state folder.
    DevWorkspaceServer& restart() {
        // emplace() would destroy the old server too, but only after its arguments had been
        // evaluated. Resetting first means that the old server is gone before the scenario and the
        // state folder are opened for the new one.
        server.reset();
        server.emplace(DevScenario::load(folder / "scenario.json"), 0, std::nullopt, nullptr,
                       DevWorkspaceServer::NotesHooks{}, DevStateFile(stateFolder()));
        return *server;
    }

    // The fixture does not create this folder, so the first start in a test meets the case of no
    // state at all.
    std::filesystem::path stateFolder() const { return folder / "state"; }

    // A null body, the default, sends neither content nor Content-Type; pass an empty object to
    // send "{}" instead. The address is read from the current server on each call, so requests
    // follow a restart.
    Answer send(const std::string& method, const std::string& target, const nlohmann::json& body = nullptr) {
        // httplib takes scheme, host and port without a path, so the closing slash of the base URL
        // is cut off: of 23 characters, the first 22 are kept.
        httplib::Client client(server->baseURL().substr(0, server->baseURL().size() - 1));
        httplib::Request request;
        request.method = method;
        request.path = target;
        request.headers = {{"Authorization", "Bearer " + accessToken()},
                           {"X-Orvik-Org", kWorkspaceId},
                           {"X-Orvik-Device", "device-1"},
                           {"X-Orvik-Device-Proof", "proof"},
                           {"x-orvik-recording-authorization", "authorization-1"}};
        if (!body.is_null()) {
            request.body = body.dump();
            request.headers.emplace("Content-Type", "application/json");
        }
        const auto result = client.send(request);
        // A fatal assertion needs a function returning void, so this records the failure and
        // returns an empty Answer; the test goes on with status 0.
        if (!result) {
            ADD_FAILURE() << method << ' ' << target << " got no answer";
            return {};
        }
        // The `false` turns exceptions off: text that is no JSON gives a discarded value, and the
        // status still reaches the test.
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }

    // The scenario's own meeting is first in the feed and the following one second. That holds
    // only while the first is not hidden.
    nlohmann::json scenarioMeetingRow() {
        const auto feed = send("GET", "/api/ruzovired/meetings");
        EXPECT_EQ(feed.status, 200);
        return feed.body.at("meetings").at(0);
    }

    // The server's id is not in the feed's use here; it is learned by asking for a recording
    // authorization, whose answer names it. Each call is thus a real request for an authorization,
    // and it serves unplanned meetings as well. A refusal fails the test and gives an empty id.
    std::string serverIdOf(const std::string& externalId) {
        const auto minted = send("POST", "/api/ruzovired/recording-authorization",
                                 {{"meetingExternalId", externalId}, {"disclosureTextVersion", 1}});
        EXPECT_EQ(minted.status, 200) << "authorization for " << externalId;
        return minted.body.value("meetingId", "");
    }

    // The path and query of the upload's signed URL.
    std::string presign(const std::string& uploadId, const std::string& meetingId) {
        const auto presigned = send("POST", "/api/ruzovired/audio/presign",
                                    {{"uploadId", uploadId}, {"channel", "me"}, {"meetingId", meetingId}});
        EXPECT_EQ(presigned.status, 200);
        // Cutting one character less than the base URL's length leaves the slash that begins the
        // path. Without scheme, host and port, the target can also be put to a server started
        // later. An answer without `signedUrl` makes substr() throw.
        return presigned.body.value("signedUrl", "").substr(server->baseURL().size() - 1);
    }

    // Sends none of the headers that send() adds: the signed target alone has to admit the upload.
    // Gives 0 when no answer came.
    int put(const std::string& target, const std::string& bytes) {
        httplib::Client client(server->baseURL().substr(0, server->baseURL().size() - 1));
        const auto result = client.Put(target, bytes, "audio/aac");
        return result ? result->status : 0;
    }

    // Declared before `server`, and so destroyed after it: the folder outlives the server that
    // keeps its state there.
    TempDir folder;
    std::optional<DevWorkspaceServer> server;
};

// The scenario holds no ids and only a relative start, so a second load on its own would make up
// new ids and count the start from the later moment. Equal values therefore have to come from the
// kept state.
TEST_F(DevWorkspaceServerTest, ARestartedServerKeepsTheMeetingsIdsAndStartAndTheUnplannedMeetingsItMinted) {
    restart();
    const auto row = scenarioMeetingRow();
    const std::string externalId = row.at("externalId");
    const std::string serverId = serverIdOf(externalId);
    const auto minted = send("POST", "/api/ruzovired/meetings/adhoc",
                             {{"captureToken", "5e3b9c0d-1f24-4a7e-8b69-d0c4e2f71a35"}, {"title", "Call"}});
    ASSERT_EQ(minted.status, 200);

    restart();
    const auto again = scenarioMeetingRow();
    EXPECT_EQ(again.at("externalId"), externalId);
    EXPECT_EQ(again.at("startsAt"), row.at("startsAt"));
    EXPECT_EQ(serverIdOf(externalId), serverId);
    EXPECT_EQ(serverIdOf(minted.body.at("externalId")), minted.body.at("meetingId"));
    // The minted meeting must be usable too, not merely known: a recording can be opened under its
    // id.
    EXPECT_EQ(send("POST", "/api/ruzovired/recordings", {{"meetingId", minted.body.at("meetingId")}}).status,
              200);
}

TEST_F(DevWorkspaceServerTest, AFollowingMeetingKeepsItsIdAcrossARestart) {
    restart();
    const auto following = send("GET", "/api/ruzovired/meetings").body.at("meetings").at(1).at("externalId");
    restart();
    EXPECT_EQ(send("GET", "/api/ruzovired/meetings").body.at("meetings").at(1).at("externalId"), following);
}

// Two uploads are signed before the restart, but only the first receives its body there. The
// second has its body put to the new server with the old server's signature.
TEST_F(DevWorkspaceServerTest, AnUploadCarriesOnAcrossARestartWhetherItsBodyArrivedBeforeOrAfter) {
    restart();
    const std::string meetingId = serverIdOf(scenarioMeetingRow().at("externalId"));
    const std::string before = "0a1b2c3d-0000-4000-8000-000000000001";
    const std::string after = "0a1b2c3d-0000-4000-8000-000000000002";
    ASSERT_EQ(put(presign(before, meetingId), std::string(1000, 'a')), 200);
    const std::string pending = presign(after, meetingId);

    restart();
    const auto finalizedBefore = send("POST", "/api/ruzovired/audio/finalize", {{"uploadId", before}});
    EXPECT_EQ(finalizedBefore.status, 200);
    EXPECT_EQ(finalizedBefore.body.value("bytesUploaded", 0), 1000);
    // Finalizing before the body has arrived is a conflict, and it must not spoil the upload: the
    // same id is finalized with its 700 bytes below.
    EXPECT_EQ(send("POST", "/api/ruzovired/audio/finalize", {{"uploadId", after}}).status, 409);
    ASSERT_EQ(put(pending, std::string(700, 'b')), 200);
    const auto finalizedAfter = send("POST", "/api/ruzovired/audio/finalize", {{"uploadId", after}});
    EXPECT_EQ(finalizedAfter.status, 200);
    EXPECT_EQ(finalizedAfter.body.value("bytesUploaded", 0), 700);
}

TEST_F(DevWorkspaceServerTest, APutWithoutTheLatestSignatureCountsForNothing) {
    restart();
    const std::string meetingId = serverIdOf(scenarioMeetingRow().at("externalId"));
    const std::string uploadId = "0a1b2c3d-0000-4000-8000-000000000003";
    const std::string first = presign(uploadId, meetingId);
    // Signing the same upload again replaces the first signature, so `first` is stale from here
    // on. The status of the put is left open; the 409 from finalize shows that its bytes were not
    // counted.
    presign(uploadId, meetingId);
    put(first, "stale");
    EXPECT_EQ(send("POST", "/api/ruzovired/audio/finalize", {{"uploadId", uploadId}}).status, 409);
}

TEST_F(DevWorkspaceServerTest, OnceTheKeptMeetingHasEndedTheNextOccurrenceBeginsAndTheEarlierOneStaysKnown) {
    // A meeting of no length has ended as soon as it starts, which is when the server starts.
    useScenario(scenarioJson(0, 0));
    restart();
    const std::string earlier = scenarioMeetingRow().at("externalId");
    const std::string earlierId = serverIdOf(earlier);

    restart();
    // The ended meeting gives way to one with a new id, while the old id still leads to the same
    // server id, so a recording made before the restart can still be uploaded, as the presign
    // below checks.
    EXPECT_NE(scenarioMeetingRow().at("externalId"), earlier);
    EXPECT_EQ(serverIdOf(earlier), earlierId);
    const auto presigned = send("POST", "/api/ruzovired/audio/presign",
                                {{"uploadId", "0a1b2c3d-0000-4000-8000-000000000004"},
                                 {"channel", "them"},
                                 {"meetingId", earlierId}});
    EXPECT_EQ(presigned.status, 200);
}

TEST_F(DevWorkspaceServerTest, TheNotesHiddenMeetingsAndCalendarOfTheLastRunCarryOn) {
    restart();
    const std::string externalId = scenarioMeetingRow().at("externalId");
    const std::string meetingId = serverIdOf(externalId);
    for (const auto* channel : {"me", "them"}) {
        // Completes the last group to twelve digits: "me" ends in 11 and "them" in 12, so each
        // channel has an upload of its own.
        const std::string uploadId =
            std::string("0a1b2c3d-0000-4000-8000-00000000001") + (channel[0] == 'm' ? "1" : "2");
        // The presign() helper always names the channel "me", so the request is written out here.
        const auto presigned = send("POST", "/api/ruzovired/audio/presign",
                                    {{"uploadId", uploadId}, {"channel", channel}, {"meetingId", meetingId}});
        ASSERT_EQ(put(presigned.body.value("signedUrl", "").substr(server->baseURL().size() - 1), "audio"),
                  200);
        ASSERT_EQ(send("POST", "/api/ruzovired/audio/finalize", {{"uploadId", uploadId}}).status, 200);
    }
    ASSERT_EQ(send("POST", "/api/ruzovired/meetings/" + externalId + "/hide").status, 200);
    ASSERT_EQ(send("PUT", "/api/ruzovired/calendars/primary", {{"selected", false}}).status, 200);

    restart();
    // Both channels belong to one meeting and together make one note. The feed of two meetings has
    // lost the hidden one, which leaves 1; restoring it below brings back 2.
    EXPECT_EQ(send("GET", "/api/ruzovired/recordings").body.at("notes").size(), 1U);
    EXPECT_EQ(send("GET", "/api/ruzovired/meetings").body.at("meetings").size(), 1U);
    EXPECT_EQ(send("GET", "/api/ruzovired/meetings/hidden").body.at(0).at("id"), externalId);
    EXPECT_EQ(send("GET", "/api/ruzovired/calendars").body.at(0).at("selected"), false);
    ASSERT_EQ(send("DELETE", "/api/ruzovired/meetings/" + externalId + "/hide").status, 200);
    EXPECT_EQ(send("GET", "/api/ruzovired/meetings").body.at("meetings").size(), 2U);
}

TEST_F(DevWorkspaceServerTest, AMissingOrDamagedStateStartsTheServerAfreshAndIsWrittenAnew) {
    // No value means that no file is written, whereas an empty string writes a file of no length;
    // the two are separate cases.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"no file", std::nullopt},
        {"an empty file", ""},
        {"text that is no JSON", "{\"meetingServerId\": "},
        {"JSON of another shape", R"({"meetingServerId": 3})"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // The server has to be gone before its folder is deleted and a damaged file is laid there;
        // restart() would stop it only afterwards.
        server.reset();
        std::filesystem::remove_all(stateFolder());
        if (text) {
            std::filesystem::create_directories(stateFolder());
            std::ofstream(stateFolder() / "state.json") << *text;
        }
        restart();
        EXPECT_EQ(send("GET", "/api/ruzovired/meetings").status, 200);
        std::ifstream kept(stateFolder() / "state.json");
        const auto written = nlohmann::json::parse(kept, nullptr, false);
        // Fatal, because value() throws on anything but an object. The id in the new file must
        // then be the one the feed shows.
        ASSERT_TRUE(written.is_object());
        EXPECT_EQ(written.value("meetingExternalId", ""), scenarioMeetingRow().at("externalId"));
    }
}

TEST_F(DevWorkspaceServerTest, TheStateIsReplacedWholeWithNoTemporaryLeftBesideIt) {
    restart();
    // Each token is new, so each request mints another meeting and gives the state a reason to be
    // written again. Comparing the whole set of names then catches a leftover under any name.
    for (int i = 0; i < 3; ++i) {
        send("POST", "/api/ruzovired/meetings/adhoc", {{"captureToken", "token-" + std::to_string(i)}});
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(stateFolder())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"state.json"});
}

// One request and the status it must get. `pathId` fills the placeholder in the endpoint's path
// and stays empty where the path has none.
struct EndpointCall {
    RuzoviredEndpoint endpoint;
    std::optional<std::string> pathId;
    nlohmann::json body;
    int status;
};

// Every endpoint of the application's client answers as a workspace does, none with an answer
// nobody scripted: the unplanned meeting is minted first, so that the calls after it can name it.
TEST_F(DevWorkspaceServerTest, EveryEndpointTheApplicationCallsIsAnswered) {
    restart();
    const std::string externalId = scenarioMeetingRow().at("externalId");
    const std::string meetingId = serverIdOf(externalId);
    // The server forms an unplanned meeting's id from "adhoc-" and its capture token, so the id
    // can be written down before the meeting is minted.
    const std::string adhoc = "adhoc-3f9a1c2e-7b40-4d85-a6e1-0c2b9d7e4a85";
    // The order matters, as the calls share one server. Minting precedes the calls that name the
    // unplanned meeting, and aborting it comes last; "u-1" is signed before it is finalized, where
    // 409 is right because no body was put; hiding comes before restoring.
    const std::vector<EndpointCall> calls = {
        {RuzoviredEndpoint::registerDevice, {}, {{"deviceName", "laptop"}, {"platform", "linux"}}, 201},
        {RuzoviredEndpoint::deviceStatus, {}, nullptr, 200},
        {RuzoviredEndpoint::meetings, {}, nullptr, 200},
        {RuzoviredEndpoint::mintAdhocMeeting,
         {},
         {{"captureToken", "3f9a1c2e-7b40-4d85-a6e1-0c2b9d7e4a85"}},
         200},
        {RuzoviredEndpoint::recordingAuthorization, {}, {{"meetingExternalId", adhoc}}, 200},
        {RuzoviredEndpoint::recordings, {}, {{"meetingId", meetingId}}, 200},
        {RuzoviredEndpoint::recordingsPoll, {}, nullptr, 200},
        {RuzoviredEndpoint::audioPresign,
         {},
         {{"uploadId", "u-1"}, {"channel", "me"}, {"meetingId", meetingId}},
         200},
        {RuzoviredEndpoint::audioFinalize, {}, {{"uploadId", "u-1"}}, 409},
        {RuzoviredEndpoint::transcriptDeliveries, {}, nullptr, 200},
        {RuzoviredEndpoint::ackTranscriptDelivery, {}, {{"deliveryId", "unknown"}}, 404},
        {RuzoviredEndpoint::revocationTombstones, {}, nullptr, 200},
        {RuzoviredEndpoint::closeAdhocMeeting,
         {},
         {{"externalId", adhoc}, {"title", "Call"}, {"end", true}},
         200},
        {RuzoviredEndpoint::classifyAdhocMeeting,
         {},
         {{"externalId", adhoc},
          {"classify", {{"revision", 2}, {"meetingType", "external"}, {"dealId", kDealId}}}},
         200},
        {RuzoviredEndpoint::deals, {}, nullptr, 200},
        {RuzoviredEndpoint::itemAction, {}, {{"action", "done"}, {"ref", {{"taskId", "task-1"}}}}, 200},
        {RuzoviredEndpoint::calendars, {}, nullptr, 200},
        {RuzoviredEndpoint::updateCalendar, "primary", {{"visible_to_team", false}}, 200},
        {RuzoviredEndpoint::calendarVisibilityImpact, "primary", nullptr, 200},
        {RuzoviredEndpoint::resetCalendars, {}, nullptr, 200},
        {RuzoviredEndpoint::hideMeeting, externalId, nullptr, 200},
        {RuzoviredEndpoint::hiddenMeetings, {}, nullptr, 200},
        {RuzoviredEndpoint::restoreMeeting, externalId, nullptr, 200},
        {RuzoviredEndpoint::revokeRecordingAuthorization,
         {},
         {{"meetingExternalId", externalId}, {"reason", "discard"}},
         200},
        {RuzoviredEndpoint::markRecordingDiscarded,
         {},
         {{"discardId", "6a1e0b3c-2d4f-4e58-9a7b-8c0d1e2f3a4b"},
          {"meetingExternalId", externalId},
          {"discardedAt", "2026-01-01T10:00:00.000Z"}},
         200},
        {RuzoviredEndpoint::abortAdhocMeeting, {}, {{"externalId", adhoc}}, 200},
    };
    std::set<RuzoviredEndpoint::Case> called;
    for (const auto& call : calls) {
        SCOPED_TRACE(std::string(call.endpoint.name()));
        std::string path(call.endpoint.path());
        if (call.pathId) {
            path.replace(path.find(RuzoviredEndpoint::pathIDPlaceholder),
                         RuzoviredEndpoint::pathIDPlaceholder.size(),
                         RuzoviredEndpoint::encodePathID(*call.pathId));
        }
        const auto answer = send(std::string(call.endpoint.method()), path, call.body);
        EXPECT_EQ(answer.status, call.status) << answer.body.dump();
        // Some calls rightly expect 404 or 409, so the status alone would not tell a scripted
        // refusal from an answer nobody wrote; the body is searched for the marker as well.
        EXPECT_EQ(answer.body.dump().find("not_scripted"), std::string::npos);
        called.insert(call.endpoint.value());
    }
    // No part of the application sends to the ingest endpoint.
    for (const auto endpoint : RuzoviredEndpoint::allCases()) {
        // Walking all cases makes the test fail for an endpoint added to the enumeration until a
        // call for it is added above.
        if (endpoint != RuzoviredEndpoint::ingest) {
            EXPECT_TRUE(called.contains(endpoint.value())) << endpoint.name() << " is not called here";
        }
    }
}

TEST_F(DevWorkspaceServerTest, AnUnplannedMeetingsChangesAreRefusedAsAWorkspaceRefusesThem) {
    restart();
    const std::string adhoc = "adhoc-token-1";
    ASSERT_EQ(send("POST", "/api/ruzovired/meetings/adhoc", {{"captureToken", "token-1"}}).status, 200);
    // Without a deal the key is left out altogether rather than sent as null.
    const auto classify = [&](int revision, const char* dealId) {
        nlohmann::json classification{{"revision", revision}, {"meetingType", "external"}};
        if (dealId != nullptr) {
            classification["dealId"] = dealId;
        }
        return send("PATCH", "/api/ruzovired/meetings/adhoc",
                    {{"externalId", adhoc}, {"classify", classification}});
    };
    // The order of revisions carries the test: 3 is taken, then 2 is stale because it is lower,
    // and 4 is new enough, so its 400 is due to the deal id that the scenario does not hold.
    EXPECT_EQ(classify(3, kDealId).body, (nlohmann::json{{"ok", true}, {"revision", 3}}));
    EXPECT_EQ(classify(2, nullptr).body.value("error", ""), "stale_revision");
    EXPECT_EQ(classify(4, "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a").status, 400);
    EXPECT_EQ(send("PATCH", "/api/ruzovired/meetings/adhoc", {{"externalId", "adhoc-unknown"}, {"end", true}})
                  .status,
              404);
    ASSERT_EQ(
        send("PATCH", "/api/ruzovired/meetings/adhoc", {{"externalId", adhoc}, {"cancel", true}}).status,
        200);
    restart();
    // Revision 5 is above the accepted 3, so it cannot be refused as stale: the cancellation
    // itself has survived the restart. A cancelled meeting can still be deleted, after which its
    // id is unknown.
    EXPECT_EQ(classify(5, nullptr).body.value("error", ""), "cancelled");
    ASSERT_EQ(send("DELETE", "/api/ruzovired/meetings/adhoc", {{"externalId", adhoc}}).status, 200);
    EXPECT_EQ(send("POST", "/api/ruzovired/recording-authorization", {{"meetingExternalId", adhoc}}).status,
              404);
}

TEST_F(DevWorkspaceServerTest, APathItDoesNotServeIsNotFound) {
    restart();
    const auto answer = send("POST", "/api/ruzovired/ingest", nlohmann::json::object());
    EXPECT_EQ(answer.status, 404);
    // The error's name is checked besides the status, since 404 is also the answer for an unknown
    // meeting or delivery.
    EXPECT_EQ(answer.body.value("error", ""), "not_found");
}

}  // namespace
}  // namespace ruzovired::testing
