#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ruzovired::testing {

// What the development server plays, read once from a JSON file (scripts/dev-scenario.json):
//
//   user       {"id", "email", "displayName"}: who signs in; "id" is the access token's subject.
//   workspace  {"id", "name", "role"}: the one workspace the user belongs to, with recording on.
//   meeting    {"serverId", "startsInSeconds", "durationSeconds", "row"}: the one meeting of the
//              feed; it starts that many seconds after the server started. "row" is the feed's
//              meeting record without "startsAt" and "endsAt" (the server adds both); its
//              "externalId" and the meeting's "serverId" are made anew at each load where the
//              scenario leaves them out (a server that keeps its state adopts the kept ones
//              instead), the rest is passed on as written. With "fromFirstPoll": true the
//              seconds count from the first meetings request instead of the server's start.
//   election   {"role"}: what every availability report of the meeting gets ("recorder",
//              "observer", "pending" or "stand-down").
//   notes      {"decisions", "followUps", "hasSummary"}: the notes announced for the meeting once
//              both of its channels were uploaded and finalized; with "transcript", a text, the
//              transcript feed then also delivers that text as the meeting's transcript.
//   followingMeeting  optional, {"startsAfterSeconds", "row"}: a second meeting of the feed, that
//              many seconds after the first one starts and as long, which the server knows nothing
//              else about (as a person's next meeting of the day); "row" as the first one's.
//   deals      optional, a list of {"id" (a UUID), "name", "accountName", "updatedAt"}: the
//              workspace's deals, which an unplanned meeting can be filed under; none without it.
//   faults     optional, {"unavailablePresigns": {"channel", "times"}}: the first "times" presign
//              requests of that channel ("me" or "them") are answered 503, as a server that is
//              briefly overloaded answers them; {"refusedPresigns": {"channel", "times"}}: the first
//              "times" are answered 409 "upload_conflict", a refusal the application does not try
//              again on its own.
//
// A plain value; load() throws std::runtime_error naming the file and what is wrong with it.
struct DevScenario {
    struct User {
        std::string id;
        std::string email;
        std::string displayName;
    };
    struct Workspace {
        std::string id;
        std::string name;
        std::string role;
    };
    struct Meeting {
        std::string serverId;
        std::string externalId;
        std::chrono::seconds startsIn{0};
        std::chrono::seconds duration{0};
        nlohmann::json row;
        bool fromFirstPoll = false;
        // Whether this load made the id up, the scenario naming none.
        bool serverIdMadeAnew = false;
        bool externalIdMadeAnew = false;
    };
    struct Notes {
        int decisions = 0;
        int followUps = 0;
        bool hasSummary = false;
        // Empty: no transcript is delivered.
        std::string transcript;
    };
    struct FollowingMeeting {
        std::chrono::seconds startsAfter{0};
        nlohmann::json row;
        bool externalIdMadeAnew = false;
    };
    // The first `times` presigns of `channel` are refused; an empty channel refuses none.
    struct PresignFault {
        std::string channel;
        int times = 0;
    };
    struct Faults {
        PresignFault unavailablePresigns;
        PresignFault refusedPresigns;
    };

    User user;
    Workspace workspace;
    Meeting meeting;
    std::string electionRole;
    Notes notes;
    Faults faults;
    std::optional<FollowingMeeting> followingMeeting;
    // The deals list's rows, as the scenario wrote them.
    nlohmann::json deals = nlohmann::json::array();

    static DevScenario load(const std::filesystem::path& file);
};

}  // namespace ruzovired::testing
