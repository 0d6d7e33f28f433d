/*
 * Answers a client's workspace calls on a loopback port, from sign-in and meeting list to upload,
 * notes and transcript. Each route passes through one wrapper that refuses or answers and then
 * logs. Handlers take fixed facts from the scenario and keep what changes in one state under a
 * mutex, saved to the state file, if there is one, before the mutex is released, so that a later
 * start can carry on. An upload has a fixed order: presign opens a path, a complete PUT marks it
 * received, finalize counts its channel. Once both channels of the scenario's meeting are counted,
 * the notes are ready and the transcript can be fetched.
 */
#include "servers/dev/DevWorkspaceServer.h"

#include <openssl/rand.h>

#include <httplib.h>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "meetings/MeetingTimestamp.h"
#include "servers/dev/DevAuthProvider.h"
#include "servers/dev/DevServerLog.h"
#include "support/Base64.h"
#include "support/Text.h"
#include "support/Url.h"
#include "support/Uuid.h"

namespace ruzovired::testing {
namespace {

// The leading slash matters: presign builds its target from this prefix and drops the first
// character when joining it to the base address, which already ends in a slash.
constexpr std::string_view uploadsPath = "/dev-uploads/";

std::string instantText(std::chrono::system_clock::time_point instant) {
    return MeetingTimestamp::fractionalString(instant);
}

std::string nowText() {
    return instantText(std::chrono::system_clock::now());
}

LoopbackAnswer workspaceError(int status, const char* code) {
    return LoopbackAnswer::json(status, nlohmann::json{{"error", code}}.dump());
}

// With exceptions turned off, a body that is not JSON parses to a discarded value, which is no
// object either. So broken JSON, an empty body and a list such as [1] all become an empty object,
// and handlers meet them as missing fields instead of a throw.
nlohmann::json jsonBodyOf(const RecordedRequest& request) {
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    return body.is_object() ? body : nlohmann::json::object();
}

// A missing key and a value of another type both give empty text, so a single empty() check in a
// handler covers both. A number under "title", for example, reads as no title.
std::string textIn(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// An absent header and one without text give the same empty string, which the checks in refusal
// and presign count on.
std::string headerText(const RecordedRequest& request, std::string_view name) {
    return request.header(name).value_or("");
}

// Outside text on the terminal: only plain words are shown as they are.
std::string printable(const std::string& text) {
    // The text needs one to 32 characters, all from the list. "macos" is shown, while "macOS",
    // empty text and a word of 33 characters become "(other)", so line breaks and control
    // characters do not reach the terminal this way.
    const bool plain = !text.empty() && text.size() <= 32 &&
                       text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
    return plain ? text : "(other)";
}

std::string randomSecret() {
    unsigned char bytes[32];
    // RAND_bytes reports success with 1. On any other result the buffer cannot be used as a
    // secret, so the request fails here instead of handing out predictable bytes.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("no random bytes for a secret");
    }
    // The length is passed explicitly because a random byte can be zero, and a view made from the
    // pointer alone would stop there.
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// An authorization id as a client presented it: ids are shown as they are (they are no secret),
// anything else is not.
std::string presentedId(const std::string& text) {
    // A UUID with its hyphens has 36 characters and passes. Empty text is told apart as "(none)",
    // so the log shows whether a client sent no authorization or sent something that does not look
    // like an id.
    const bool id = !text.empty() && text.size() <= 64 &&
                    text.find_first_not_of("abcdefABCDEF0123456789-") == std::string::npos;
    return id ? text : text.empty() ? "(none)" : "(other)";
}

// Reads the original and writes a new string, so the ampersands that the replacements bring in are
// not escaped a second time. Both kinds of quote are covered, which makes the result usable inside
// attribute values too.
std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The id of the user's one calendar.
constexpr std::string_view kCalendarId = "primary";

// Whether a presign of the channel falls to the fault, counting it when it does.
bool faultApplies(const DevScenario::PresignFault& fault, const std::string& channel, int& answered) {
    // With times at 2 for "me", the first two presigns of "me" take the counter from 0 to 2 and
    // get the fault; the third finds 2 >= 2 and goes through. Presigns of the other channel leave
    // the counter alone, and times at 0 switches the fault off. The caller owns the counter and
    // has to save it.
    if (channel != fault.channel || answered >= fault.times) {
        return false;
    }
    ++answered;
    return true;
}

void logRequest(const RecordedRequest& request, int status) {
    devServerLog(request.method + ' ' + std::string(request.path()) + ' ' + std::to_string(status));
}

}  // namespace

// The steps of the body depend on each other: the fallback answer and the PUT observer are set
// first, the kept state is merged into the scenario next, and only then are routes made from the
// scenario's ids.
DevWorkspaceServer::DevWorkspaceServer(DevScenario scenario, int port,
                                       std::optional<std::filesystem::path> uploads,
                                       std::shared_ptr<DevIssuedSecrets> secrets, NotesHooks notesHooks,
                                       std::optional<DevStateFile> state)
    : scenario_(std::move(scenario)),
      uploadsFolder_(std::move(uploads)),
      secrets_(std::move(secrets)),
      notesHooks_(std::move(notesHooks)),
      stateFile_(std::move(state)),
      server_(port) {
    // First, so that a request that comes before the routes meets the answer of a real server.
    server_.respondUnscripted([](const RecordedRequest& request) {
        auto answer = workspaceError(404, "not_found");
        logRequest(request, answer.status);
        return answer;
    });
    // Set before any upload path is opened, so that the first complete PUT already finds its
    // observer.
    server_.observeSunkPuts([this](const SunkPut& put) { putEnded(put); });
    base_ = server_.baseURL() + "/";
    // Must run before routeAll: it can replace the meeting's external id and the following
    // meeting's, and the hide routes have those ids in their paths. Without a state file, or with
    // nothing kept in it, this begins a fresh occurrence.
    resume(stateFile_ ? stateFile_->load() : std::nullopt);
    routeAll();
    std::lock_guard lock(mutex_);
    // A PUT that the last server's process did not live to take can be sent again.
    for (const auto& upload : state_.uploads) {
        if (!upload.second.received) {
            sinkUpload(upload.second.target, upload.second.channel);
        }
    }
    // Saves even when nothing was resent, so that the ids chosen for this occurrence are on disk
    // for the next start to compare with.
    keepLocked();
}

// Decides between carrying on the kept occurrence and beginning a new one. It carries on only when
// the kept ids fit the scenario and the kept meeting has not ended; in the other cases the kept
// state stays as the base, and beginOccurrence resets just the parts that belong to one
// occurrence.
void DevWorkspaceServer::resume(std::optional<DevServerState> kept) {
    auto& meeting = scenario_.meeting;
    if (!kept) {
        beginOccurrence();
        return;
    }
    // An id that the scenario makes anew differs on every start, so a difference there says
    // nothing and counts as a match. A fixed id has to equal the kept one; if it does not, the
    // scenario now describes another meeting.
    const bool sameIds = (meeting.serverIdMadeAnew || kept->meetingServerId == meeting.serverId) &&
                         (meeting.externalIdMadeAnew || kept->meetingExternalId == meeting.externalId);
    // A meeting of 30 minutes kept with a start of 10:00 has ended for a server started at 10:30,
    // but not for one started at 10:29. A meeting whose clock never began has no start and so has
    // not ended.
    const bool ended = kept->meetingStartsAt &&
                       *kept->meetingStartsAt + meeting.duration <= std::chrono::system_clock::now();
    // Moves the kept state out, so whatever is read from "kept" has to be read above this line.
    state_ = std::move(*kept);
    if (auto& following = scenario_.followingMeeting;
        following && following->externalIdMadeAnew && !state_.followingExternalId.empty()) {
        // The kept id goes back into the row in both outcomes, since beginOccurrence reads it from
        // the row again. Clients thus see the following meeting under the id they already know.
        following->row["externalId"] = state_.followingExternalId;
    }
    if (sameIds && !ended) {
        meeting.serverId = state_.meetingServerId;
        meeting.externalId = state_.meetingExternalId;
        meeting.row["externalId"] = meeting.externalId;
        devServerLog("carries on with the kept state in " + stateFile_->path().string());
        return;
    }
    // The earlier occurrence's recordings can still go up.
    if (state_.meetingExternalId != meeting.externalId) {
        // With a new external id the scenario no longer answers to the old one, so the old pair of
        // ids moves to the known meetings, where authorize, elect and presign look next. It is not
        // marked as adhoc, so the adhoc change and delete calls answer 404 for it. With an
        // unchanged external id no entry is needed.
        state_.knownMeetings[state_.meetingExternalId] = {
            state_.meetingServerId, textIn(meeting.row, "title"), false, true, false, std::nullopt};
    }
    beginOccurrence();
    devServerLog("carries on with the kept state in " + stateFile_->path().string() +
                 ", the meeting's next occurrence coming up");
}

// Resets what belongs to a single occurrence: ids, start, finalized channels, notes and transcript
// delivery. Registered devices, known meetings, uploads, calendar flags and fault counters are
// left as they are, since they outlive a meeting.
void DevWorkspaceServer::beginOccurrence() {
    const auto& meeting = scenario_.meeting;
    state_.meetingServerId = meeting.serverId;
    state_.meetingExternalId = meeting.externalId;
    state_.followingExternalId =
        scenario_.followingMeeting ? textIn(scenario_.followingMeeting->row, "externalId") : "";
    state_.meetingStartsAt.reset();
    // With fromFirstPoll the start stays empty, and the first call of meetings sets it. Otherwise
    // the countdown runs from now.
    if (!meeting.fromFirstPoll) {
        state_.meetingStartsAt = std::chrono::system_clock::now() + meeting.startsIn;
    }
    // A meeting with a fixed external id may have been hidden in its last occurrence; without this
    // the new one would be missing from the list from the start.
    state_.hiddenAt.erase(meeting.externalId);
    state_.finalizedChannels.clear();
    state_.notesReadyAt.reset();
    // A fresh id keeps an acknowledgement of the previous occurrence's transcript from matching
    // this one.
    state_.transcriptDeliveryId = Uuid::random().string();
    state_.transcriptAcknowledged = false;
}

// The caller holds the mutex, so that the state written is one consistent whole. Each method that
// changes the state calls this before it lets go of the lock. Without a state file it does
// nothing, and the state lasts as long as the process.
void DevWorkspaceServer::keepLocked() const {
    if (stateFile_) {
        stateFile_->save(state_);
    }
}

void DevWorkspaceServer::routeAll() {
    // Two helpers, because pointers to const and to non-const methods are different types. The
    // choice also tells the reader which routes may change the state: meetings is a GET but sits
    // under "change", since its first call can start the clock.
    const auto call = [this](LoopbackAnswer (DevWorkspaceServer::*handler)(const RecordedRequest&) const) {
        return [this, handler](const RecordedRequest& request) { return (this->*handler)(request); };
    };
    const auto change = [this](LoopbackAnswer (DevWorkspaceServer::*handler)(const RecordedRequest&)) {
        return [this, handler](const RecordedRequest& request) { return (this->*handler)(request); };
    };
    route("GET", "/ruzovired/callback", Caller::user, call(&DevWorkspaceServer::signInPage));
    route("GET", "/api/ruzovired/orgs", Caller::user, call(&DevWorkspaceServer::directory));
    route("POST", "/api/ruzovired/devices", Caller::user, change(&DevWorkspaceServer::registerDevice));
    route("GET", "/api/ruzovired/devices", Caller::device, call(&DevWorkspaceServer::deviceStatus));
    route("GET", "/api/ruzovired/meetings", Caller::device, change(&DevWorkspaceServer::meetings));
    route("POST", "/api/ruzovired/recording-authorization", Caller::device,
          call(&DevWorkspaceServer::authorize));
    route("POST", "/api/ruzovired/recording-authorization/revoke", Caller::device,
          call(&DevWorkspaceServer::revokeAuthorization));
    route("POST", "/api/ruzovired/recording-authorization/discard", Caller::device,
          call(&DevWorkspaceServer::markDiscarded));
    route("POST", "/api/ruzovired/recordings", Caller::device, call(&DevWorkspaceServer::elect));
    route("GET", "/api/ruzovired/recordings", Caller::device, call(&DevWorkspaceServer::recordingsPoll));
    route("POST", "/api/ruzovired/audio/presign", Caller::device, change(&DevWorkspaceServer::presign));
    route("POST", "/api/ruzovired/audio/finalize", Caller::device, change(&DevWorkspaceServer::finalize));
    const std::string calendar = "/api/ruzovired/calendars/" + std::string(kCalendarId);
    route("GET", "/api/ruzovired/calendars", Caller::device, call(&DevWorkspaceServer::calendars));
    route("PUT", calendar, Caller::device, change(&DevWorkspaceServer::updateCalendar));
    route("POST", "/api/ruzovired/calendars/reset", Caller::device,
          change(&DevWorkspaceServer::resetCalendars));
    // The scenario's meeting is the calendar's one meeting, upcoming until it ends.
    route("GET", calendar + "/visibility-impact", Caller::device,
          [](const RecordedRequest&) { return LoopbackAnswer::json(200, R"({"upcoming":1,"meetings":1})"); });
    route("GET", "/calendar", Caller::user, call(&DevWorkspaceServer::meetingPage));
    route("GET", "/api/ruzovired/revocations", Caller::device,
          [](const RecordedRequest&) { return LoopbackAnswer::json(200, R"({"revocations":[]})"); });
    route("POST", "/api/ruzovired/meetings/adhoc", Caller::device,
          change(&DevWorkspaceServer::mintAdhocMeeting));
    route("PATCH", "/api/ruzovired/meetings/adhoc", Caller::device,
          change(&DevWorkspaceServer::changeAdhocMeeting));
    route("DELETE", "/api/ruzovired/meetings/adhoc", Caller::device,
          change(&DevWorkspaceServer::abortAdhocMeeting));
    route("GET", "/api/ruzovired/meetings/hidden", Caller::device, call(&DevWorkspaceServer::hiddenMeetings));
    // Hide and restore carry the meeting id in the path, so they are made for each of the
    // scenario's meetings by name. The ids must be final by now.
    routeMeetingHiding(scenario_.meeting.externalId);
    if (scenario_.followingMeeting) {
        routeMeetingHiding(textIn(scenario_.followingMeeting->row, "externalId"));
    }
    route("GET", "/api/ruzovired/deals", Caller::device, call(&DevWorkspaceServer::deals));
    route("POST", "/api/ruzovired/items", Caller::device, call(&DevWorkspaceServer::itemAction));
    route("GET", "/api/ruzovired/transcripts", Caller::device,
          call(&DevWorkspaceServer::transcriptDeliveries));
    route("POST", "/api/ruzovired/transcripts", Caller::device,
          change(&DevWorkspaceServer::acknowledgeTranscript));
}

// The path holds the percent-encoded id, while the handlers capture the plain one by value,
// because the state is keyed by the plain id and the argument is gone by the time a request comes.
void DevWorkspaceServer::routeMeetingHiding(const std::string& externalId) {
    const std::string path = "/api/ruzovired/meetings/" + percentEncodePathSegment(externalId) + "/hide";
    route("POST", path, Caller::device,
          [this, externalId](const RecordedRequest&) { return hideMeeting(externalId); });
    route("DELETE", path, Caller::device,
          [this, externalId](const RecordedRequest&) { return restoreMeeting(externalId); });
}

// The one way in for each handler: refuse or handle, then log the method, path and status. A
// handler under /api/ can therefore take it that the token and the workspace fit, and does not
// check them again.
void DevWorkspaceServer::route(const std::string& method, const std::string& path, Caller caller,
                               Handler handler) {
    // The sign-in and calendar pages lie outside /api/ and are answered without the header checks,
    // as a browser opening a link sends none of these headers.
    const bool signedIn = path.rfind("/api/", 0) == 0;
    server_.respond(method, path,
                    [this, caller, signedIn, handler = std::move(handler)](const RecordedRequest& request) {
                        auto refused = signedIn ? refusal(request, caller) : std::nullopt;
                        LoopbackAnswer answer = refused ? std::move(*refused) : handler(request);
                        logRequest(request, answer.status);
                        return answer;
                    });
}

// Returns the refusal, or nothing when the request may go on. The order decides what a client with
// several things missing is told: first the token (401), then the workspace (403), then the device
// headers (401 with another code).
std::optional<LoopbackAnswer> DevWorkspaceServer::refusal(const RecordedRequest& request,
                                                          Caller caller) const {
    const std::string authorization = headerText(request, "Authorization");
    const std::string_view bearer = "Bearer ";
    // rfind with position 0 only tests the start of the text. It has to come first: once the
    // prefix is known to be there, cutting off its seven characters cannot run past the end, where
    // substr would throw.
    if (authorization.rfind(bearer, 0) != 0 ||
        !DevAuthProvider::isAccessTokenOf(std::string_view(authorization).substr(bearer.size()),
                                          scenario_.user)) {
        return workspaceError(401, "unauthorized");
    }
    // The directory is asked before a workspace is chosen.
    if (request.path() != "/api/ruzovired/orgs" &&
        headerText(request, "X-Orvik-Org") != scenario_.workspace.id) {
        return workspaceError(403, "not_a_member");
    }
    // Only device routes ask for these two headers, and here it is enough that both have text.
    // Registration is a user route, because the client has no device id before it.
    if (caller == Caller::device && (headerText(request, "X-Orvik-Device").empty() ||
                                     headerText(request, "X-Orvik-Device-Proof").empty())) {
        return workspaceError(401, "device_unknown");
    }
    return std::nullopt;
}

// Passes the browser's sign-in result on to the application by redirecting to its own URL scheme.
// Without both "state" and "code" there is nothing to hand over, and the answer is 400.
LoopbackAnswer DevWorkspaceServer::signInPage(const RecordedRequest& request) const {
    httplib::Params items;
    httplib::detail::parse_query_text(request.query(), items);
    const auto state = items.find("state");
    const auto code = items.find("code");
    if (state == items.end() || code == items.end()) {
        return LoopbackAnswer::withStatus(400);
    }
    // The query parser has decoded both values, so they are encoded again before they go into the
    // new address. Otherwise an ampersand inside a code would split it in two.
    LoopbackAnswer answer = LoopbackAnswer::withStatus(302).withHeader(
        "Location", "orvik://auth-callback?code=" + percentEncode(code->second) +
                        "&state=" + percentEncode(state->second));
    answer.body = "Signed in. Your browser hands the sign-in back to Orvik.\n";
    return answer;
}

LoopbackAnswer DevWorkspaceServer::directory(const RecordedRequest&) const {
    const auto& workspace = scenario_.workspace;
    return LoopbackAnswer::json(
        200,
        nlohmann::json{{"orgs",
                        {{{"id", workspace.id},
                          {"name", workspace.name},
                          {"role", workspace.role},
                          {"recordingEnabled", true}}}},
                       {"me", {{"displayName", scenario_.user.displayName}, {"email", scenario_.user.email}}}}
            .dump());
}

// Only the device id and its registration time enter the state. The secret goes out once in the
// answer and is not written to the state file, so it cannot be looked up here later.
LoopbackAnswer DevWorkspaceServer::registerDevice(const RecordedRequest& request) {
    const auto body = jsonBodyOf(request);
    const std::string platform = textIn(body, "platform");
    if (textIn(body, "deviceName").empty() || platform.empty()) {
        return workspaceError(400, "invalid_device");
    }
    const std::string deviceId = asciiLowercase(Uuid::random().string());
    const std::string now = nowText();
    {
        std::lock_guard lock(mutex_);
        state_.registeredAt[deviceId] = now;
        keepLocked();
    }
    devServerLog("device registered: platform=" + printable(platform));
    const std::string secret = randomSecret();
    // The collector of issued secrets is optional. It is told before the answer is made, so it
    // knows the secret before the client can use it.
    if (secrets_) {
        secrets_->note("device-secret", secret);
    }
    return LoopbackAnswer::json(
        201,
        nlohmann::json{
            {"deviceId", deviceId}, {"deviceSecret", secret}, {"registeredAt", now}, {"lastSeenAt", now}}
            .dump());
}

// An id without a registration still gets a 200, with "registeredAt" as null. The time last seen
// is simply the time of this request.
LoopbackAnswer DevWorkspaceServer::deviceStatus(const RecordedRequest& request) const {
    nlohmann::json registeredAt = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto found = state_.registeredAt.find(headerText(request, "X-Orvik-Device"));
        if (found != state_.registeredAt.end()) {
            registeredAt = found->second;
        }
    }
    return LoopbackAnswer::json(
        200,
        nlohmann::json{{"registeredAt", registeredAt},
                       {"lastSeenAt", nowText()},
                       {"me", {{"displayName", scenario_.user.displayName}, {"email", scenario_.user.email}}}}
            .dump());
}

// Takes the mutex, so it must be called without it. Until the clock has begun, the result is a
// guess that moves on with each call and is not stored; only meetings fixes the start.
std::chrono::system_clock::time_point DevWorkspaceServer::meetingStartsAt() const {
    std::lock_guard lock(mutex_);
    return state_.meetingStartsAt.value_or(std::chrono::system_clock::now() + scenario_.meeting.startsIn);
}

// Gives the meeting a new start but keeps its ids, its hidden mark and any finalized channels,
// unlike beginOccurrence. With fromFirstPoll the next poll begins the countdown again.
void DevWorkspaceServer::restartMeetingClock() {
    std::lock_guard lock(mutex_);
    state_.meetingStartsAt.reset();
    if (!scenario_.meeting.fromFirstPoll) {
        state_.meetingStartsAt = std::chrono::system_clock::now() + scenario_.meeting.startsIn;
    }
    keepLocked();
}

// Builds the client's meeting list. The start and the hidden marks are copied under the lock, and
// the rows are put together after it from the scenario.
LoopbackAnswer DevWorkspaceServer::meetings(const RecordedRequest&) {
    std::chrono::system_clock::time_point startsAt;
    std::map<std::string, DevServerState::Instant> hidden;
    {
        std::lock_guard lock(mutex_);
        // True on the first poll of a clock that waits for one. With startsIn at two minutes and a
        // first poll at 10:00, the start becomes 10:02, and later polls, even after a restart with
        // the same state file, still say 10:02.
        if (!state_.meetingStartsAt) {
            state_.meetingStartsAt = std::chrono::system_clock::now() + scenario_.meeting.startsIn;
            keepLocked();
        }
        startsAt = *state_.meetingStartsAt;
        hidden = state_.hiddenAt;
    }
    auto rows = nlohmann::json::array();
    // Takes the row by value, so the times are written into a copy and the scenario's own row
    // stays without them.
    const auto add = [&](nlohmann::json row, std::chrono::system_clock::time_point start) {
        if (hidden.contains(textIn(row, "externalId"))) {
            return;
        }
        row["startsAt"] = instantText(start);
        row["endsAt"] = instantText(start + scenario_.meeting.duration);
        rows.push_back(std::move(row));
    };
    add(scenario_.meeting.row, startsAt);
    // The following meeting hangs on the first one's start, so both move together when the clock
    // restarts. It uses the first meeting's duration for its end.
    if (const auto& following = scenario_.followingMeeting) {
        add(following->row, startsAt + following->startsAfter);
    }
    return LoopbackAnswer::json(200, nlohmann::json{{"serverNow", nowText()}, {"meetings", rows}}.dump());
}

// Hiding is just a mark in the state: it takes the meeting out of the list and into
// hiddenMeetings. Authorizations and uploads do not look at it.
LoopbackAnswer DevWorkspaceServer::hideMeeting(const std::string& externalId) {
    const auto now = std::chrono::system_clock::now();
    {
        std::lock_guard lock(mutex_);
        state_.hiddenAt.try_emplace(externalId, now);
        keepLocked();
    }
    return LoopbackAnswer::json(
        200, nlohmann::json{{"meetingId", externalId}, {"hiddenAt", instantText(now)}}.dump());
}

// erase reports how many marks it removed, so a meeting that is not hidden, or was restored
// already, gets a 404 and nothing is saved.
LoopbackAnswer DevWorkspaceServer::restoreMeeting(const std::string& externalId) {
    std::lock_guard lock(mutex_);
    if (state_.hiddenAt.erase(externalId) == 0) {
        return workspaceError(404, "meeting_not_found");
    }
    keepLocked();
    return LoopbackAnswer::json(200, nlohmann::json{{"meetingId", externalId}, {"restored", true}}.dump());
}

// The hidden meetings as the web application lists them; each one's id is what a restore names.
LoopbackAnswer DevWorkspaceServer::hiddenMeetings(const RecordedRequest&) const {
    std::lock_guard lock(mutex_);
    // Repeats the calculation of meetingStartsAt instead of calling it, because that method takes
    // the mutex already held here.
    const auto startsAt =
        state_.meetingStartsAt.value_or(std::chrono::system_clock::now() + scenario_.meeting.startsIn);
    auto list = nlohmann::json::array();
    const auto add = [&](const nlohmann::json& row, std::chrono::system_clock::time_point start) {
        const std::string externalId = textIn(row, "externalId");
        const auto hidden = state_.hiddenAt.find(externalId);
        if (hidden == state_.hiddenAt.end()) {
            return;
        }
        list.push_back({{"id", externalId},
                        {"title", textIn(row, "title")},
                        {"starts_at", instantText(start)},
                        {"hidden_at", instantText(hidden->second)},
                        {"hidden_by", scenario_.user.email},
                        {"calendar_id", kCalendarId}});
    };
    add(scenario_.meeting.row, startsAt);
    if (const auto& following = scenario_.followingMeeting) {
        add(following->row, startsAt + following->startsAfter);
    }
    return LoopbackAnswer::json(200, list.dump());
}

// Clients may name the meeting by either id. Reads only the scenario and takes no lock, which lets
// finalize call it while holding the mutex.
bool DevWorkspaceServer::isScenarioMeeting(const std::string& meetingId) const {
    return meetingId == scenario_.meeting.serverId || meetingId == scenario_.meeting.externalId;
}

// Turns the external id that a client knows into the server's id, first for the scenario's
// meeting, then for the known ones. Takes the mutex for the second step, so callers must not hold
// it. No value means that the meeting does not exist here.
std::optional<std::string> DevWorkspaceServer::meetingIdOf(const std::string& externalId) const {
    if (externalId == scenario_.meeting.externalId) {
        return scenario_.meeting.serverId;
    }
    std::lock_guard lock(mutex_);
    const auto known = state_.knownMeetings.find(externalId);
    return known != state_.knownMeetings.end() ? std::optional(known->second.meetingId) : std::nullopt;
}

// The map is keyed by external id, so a search by server id has to walk all entries. Takes the
// mutex itself.
bool DevWorkspaceServer::isKnownMeeting(const std::string& meetingId) const {
    std::lock_guard lock(mutex_);
    return std::any_of(state_.knownMeetings.begin(), state_.knownMeetings.end(),
                       [&](const auto& meeting) { return meeting.second.meetingId == meetingId; });
}

// Accepts either kind of id. An empty title and no value differ: the first is a meeting without a
// title, the second no meeting at all, and meetingPage shows them differently.
std::optional<std::string> DevWorkspaceServer::meetingTitleOf(const std::string& meetingId) const {
    if (isScenarioMeeting(meetingId)) {
        return textIn(scenario_.meeting.row, "title");
    }
    std::lock_guard lock(mutex_);
    for (const auto& [externalId, meeting] : state_.knownMeetings) {
        if (externalId == meetingId || meeting.meetingId == meetingId) {
            return meeting.title;
        }
    }
    return std::nullopt;
}

// The computer names the meeting after the capture token it sends.
LoopbackAnswer DevWorkspaceServer::mintAdhocMeeting(const RecordedRequest& request) {
    const auto body = jsonBodyOf(request);
    const std::string captureToken = textIn(body, "captureToken");
    if (captureToken.empty()) {
        return workspaceError(400, "invalid_params");
    }
    const std::string meetingId = asciiLowercase(Uuid::random().string());
    // A token "a1" gives "adhoc-a1". The client can work out this id on its own, and it is the key
    // for the later change and delete calls.
    const std::string externalId = "adhoc-" + captureToken;
    const std::string title = textIn(body, "title");
    {
        std::lock_guard lock(mutex_);
        // Assigns instead of inserting, so a second mint with the same token replaces the entry,
        // and the meeting goes on under the new meeting id.
        state_.knownMeetings[externalId] = {meetingId, title, true, false, false, std::nullopt};
        keepLocked();
    }
    nlohmann::json meeting{{"meetingId", meetingId}, {"externalId", externalId}, {"startsAt", nowText()}};
    if (!title.empty()) {
        meeting["title"] = title;
    }
    return LoopbackAnswer::json(200, meeting.dump());
}

// A body names the meeting by "externalId" and asks for one change: "classify" (an object), "cancel"
// (true), or a close that may bring a "title" and "end" (true).
LoopbackAnswer DevWorkspaceServer::changeAdhocMeeting(const RecordedRequest& request) {
    const auto body = jsonBodyOf(request);
    const std::string externalId = textIn(body, "externalId");
    // Held to the end of the method, because "meeting" below refers to an entry inside the map,
    // which another request could erase.
    std::lock_guard lock(mutex_);
    const auto known = state_.knownMeetings.find(externalId);
    if (known == state_.knownMeetings.end() || !known->second.adhoc) {
        return workspaceError(404, "meeting_not_found");
    }
    auto& meeting = known->second;
    // Classification comes before the other changes and ends the call: a "cancel" or "end" in the
    // same body is not looked at. It saves by itself, and only when it is accepted.
    if (const auto classification = body.find("classify"); classification != body.end()) {
        return classifyAdhocMeetingLocked(meeting, *classification);
    }
    // Cancelling also ends the meeting. Nothing here takes a cancellation back.
    if (body.value("cancel", false)) {
        meeting.cancelled = true;
        meeting.ended = true;
    } else {
        // An absent title keeps the old one, while an empty one clears it. The end is sticky as
        // well: a later close without "end" does not reopen the meeting.
        meeting.title = body.contains("title") ? textIn(body, "title") : meeting.title;
        meeting.ended = meeting.ended || body.value("end", false);
    }
    keepLocked();
    devServerLog(std::string("unplanned meeting ") + (meeting.cancelled ? "cancelled"
                                                      : meeting.ended   ? "ended"
                                                                        : "closed"));
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}, {"externalId", externalId}}.dump());
}

// A classification carries a whole "revision", a "meetingType" and, optionally, a "title" and the id
// of one of the scenario's deals; an older revision than the last one taken is stale.
LoopbackAnswer DevWorkspaceServer::classifyAdhocMeetingLocked(DevServerState::KnownMeeting& meeting,
                                                              const nlohmann::json& classification) {
    // Runs with the caller's lock held. The object test comes first, since "classify" may hold any
    // JSON value; one that is no object is treated like one without a revision.
    const auto revision = classification.is_object() ? classification.find("revision") : classification.end();
    if (revision == classification.end() || !revision->is_number_integer() ||
        textIn(classification, "meetingType").empty()) {
        return workspaceError(400, "invalid_params");
    }
    // A deal is optional, but once the key is there it has to name one of the scenario's deals.
    // The id is only checked and not stored.
    if (const auto dealId = textIn(classification, "dealId");
        classification.contains("dealId") &&
        std::none_of(scenario_.deals.begin(), scenario_.deals.end(),
                     [&](const nlohmann::json& deal) { return textIn(deal, "id") == dealId; })) {
        return workspaceError(400, "invalid_params");
    }
    if (meeting.cancelled) {
        return workspaceError(409, "cancelled");
    }
    const auto wanted = revision->get<std::int64_t>();
    // With 3 as the last revision taken, 2 is stale, while 3 is accepted again, so a client may
    // repeat a call whose answer it lost. The first classification has nothing to compare with and
    // is taken whatever its number.
    if (meeting.revision && wanted < *meeting.revision) {
        return workspaceError(409, "stale_revision");
    }
    meeting.revision = wanted;
    if (classification.contains("title")) {
        meeting.title = textIn(classification, "title");
    }
    keepLocked();
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}, {"revision", wanted}}.dump());
}

LoopbackAnswer DevWorkspaceServer::abortAdhocMeeting(const RecordedRequest& request) {
    const std::string externalId = textIn(jsonBodyOf(request), "externalId");
    std::lock_guard lock(mutex_);
    const auto known = state_.knownMeetings.find(externalId);
    if (known == state_.knownMeetings.end() || !known->second.adhoc) {
        return workspaceError(404, "meeting_not_found");
    }
    // Forgets the meeting entirely: from here on its ids get the same answers as ids that never
    // existed, and a second delete gives 404.
    state_.knownMeetings.erase(known);
    keepLocked();
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}, {"externalId", externalId}}.dump());
}

// What the web application would show of a meeting: enough for a development run to see that the
// library opened the meeting it was asked for. Every outside text is escaped.
LoopbackAnswer DevWorkspaceServer::meetingPage(const RecordedRequest& request) const {
    httplib::Params items;
    httplib::detail::parse_query_text(request.query(), items);
    const auto meeting = items.find("meeting");
    if (meeting == items.end() || meeting->second.empty()) {
        return LoopbackAnswer::withStatus(400);
    }
    const auto title = meetingTitleOf(meeting->second);
    // A known meeting without a title falls back to its id as the heading, just like an unknown
    // one. The extra sentence below appears only for an unknown id, and the status is 200 in both
    // cases.
    const std::string heading = title && !title->empty() ? *title : "Meeting " + meeting->second;
    const std::string known = title ? "" : "<p>This workspace has no meeting of that id.</p>\n";
    LoopbackAnswer answer =
        LoopbackAnswer::withStatus(200).withHeader("Content-Type", "text/html; charset=utf-8");
    answer.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscaped(heading) +
                  " \u2014 Orvik</title></head>\n<body><h1>" + htmlEscaped(heading) + "</h1>\n" + known +
                  "<p>Meeting id: " + htmlEscaped(meeting->second) + "</p></body></html>\n";
    return answer;
}

// Mints an authorization for a meeting named by its external id and answers with the server's id,
// which elect and presign work with. The authorization itself is not stored; presign asks only
// that some id is presented.
LoopbackAnswer DevWorkspaceServer::authorize(const RecordedRequest& request) const {
    const auto body = jsonBodyOf(request);
    const auto meetingId = meetingIdOf(textIn(body, "meetingExternalId"));
    if (!meetingId) {
        return workspaceError(404, "meeting_not_found");
    }
    const std::string authorizationId = asciiLowercase(Uuid::random().string());
    const std::string assertedAt = nowText();
    // The expiry lies a day after the meeting's end: a start at 10:00 and a length of 30 minutes
    // give 10:30 on the next day. It is counted from the scenario meeting's start for other
    // meetings too.
    nlohmann::json authorization{
        {"authorizationId", authorizationId},
        {"meetingId", *meetingId},
        {"assertedAt", assertedAt},
        {"expiresAt", instantText(meetingStartsAt() + scenario_.meeting.duration + std::chrono::hours(24))},
        {"mintedByDeviceId", headerText(request, "X-Orvik-Device")}};
    if (const auto hash = scenario_.meeting.row.find("attendeeSetHash");
        hash != scenario_.meeting.row.end() && hash->is_string()) {
        authorization["attendeeSetHash"] = *hash;
    }
    // Echoes the version only if the client sent a whole number; otherwise the field is left out
    // of the answer.
    if (const auto version = body.find("disclosureTextVersion");
        version != body.end() && version->is_number_integer()) {
        authorization["disclosureTextVersion"] = *version;
    }
    devServerLog("recording authorization minted: " + authorizationId + " asserted at " + assertedAt);
    return LoopbackAnswer::json(200, authorization.dump());
}

// Checks the request and answers with a new revocation id, but records nothing, and the
// revocations route goes on listing none. The reason is free text from the client, so the log gets
// only its printable form.
LoopbackAnswer DevWorkspaceServer::revokeAuthorization(const RecordedRequest& request) const {
    const auto body = jsonBodyOf(request);
    const auto meetingId = meetingIdOf(textIn(body, "meetingExternalId"));
    if (!meetingId) {
        return workspaceError(404, "meeting_not_found");
    }
    if (textIn(body, "reason").empty()) {
        return workspaceError(400, "invalid_params");
    }
    devServerLog("recording authorization revoked: reason " + printable(textIn(body, "reason")));
    return LoopbackAnswer::json(200, nlohmann::json{{"revocationId", asciiLowercase(Uuid::random().string())},
                                                    {"meetingId", *meetingId},
                                                    {"revokedAt", nowText()}}
                                         .dump());
}

LoopbackAnswer DevWorkspaceServer::markDiscarded(const RecordedRequest& request) const {
    const auto body = jsonBodyOf(request);
    // Each of these failures gives the same 400, an unknown meeting included, where authorize and
    // revoke would say 404. The discard id has to parse as a UUID; the time only has to be there.
    if (!Uuid::parse(textIn(body, "discardId")) || textIn(body, "discardedAt").empty() ||
        !meetingIdOf(textIn(body, "meetingExternalId"))) {
        return workspaceError(400, "invalid_params");
    }
    devServerLog("recording marked discarded");
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}}.dump());
}

// There is no contest between devices: the one that asks is named as elected, and the scenario
// sets the role it gets. Nothing is stored, so asking again gives the same answer.
LoopbackAnswer DevWorkspaceServer::elect(const RecordedRequest& request) const {
    const std::string meetingId = textIn(jsonBodyOf(request), "meetingId");
    if (!isScenarioMeeting(meetingId) && !isKnownMeeting(meetingId)) {
        return workspaceError(404, "meeting_not_found");
    }
    return LoopbackAnswer::json(200,
                                nlohmann::json{{"meetingId", meetingId},
                                               {"electedDeviceId", headerText(request, "X-Orvik-Device")},
                                               {"role", scenario_.electionRole}}
                                    .dump());
}

// Opens a path for one upload and answers with its signed address. The checks come before the
// faults, so a request refused for its own content does not use up a planned fault.
LoopbackAnswer DevWorkspaceServer::presign(const RecordedRequest& request) {
    const auto body = jsonBodyOf(request);
    const std::string uploadId = textIn(body, "uploadId");
    const std::string channel = textIn(body, "channel");
    const std::string authorization = headerText(request, "x-orvik-recording-authorization");
    devServerLog("presign of " + printable(channel) + " under authorization " + presentedId(authorization));
    if (authorization.empty()) {
        return workspaceError(403, "authorization_required");
    }
    const std::string meetingId = textIn(body, "meetingId");
    const bool ofScenarioMeeting = isScenarioMeeting(meetingId);
    if ((!ofScenarioMeeting && !isKnownMeeting(meetingId)) || uploadId.empty() ||
        (channel != "me" && channel != "them")) {
        return workspaceError(400, "invalid_upload");
    }
    const std::string path = std::string(uploadsPath) + percentEncodePathSegment(uploadId);
    const std::string signature = randomSecret();
    if (secrets_) {
        secrets_->note("upload-signature", signature);
    }
    // The signature makes each presign's target unique, while the path stays the same for one
    // upload id. putEnded compares the whole target and can so tell a PUT under an old signature
    // from one under the latest.
    const std::string target = path + "?signature=" + signature;
    {
        std::lock_guard lock(mutex_);
        // The two faults are answered in turn, as this one is tested first. With two unavailable
        // and one refused for "me", its presigns get 503, 503, 409 and then 200. The counters are
        // saved each time, so a restart does not begin them again. An upload presigned earlier
        // keeps its entry through a fault.
        if (faultApplies(scenario_.faults.unavailablePresigns, channel, state_.unavailablePresignsAnswered)) {
            keepLocked();
            return workspaceError(503, "unavailable");
        }
        if (faultApplies(scenario_.faults.refusedPresigns, channel, state_.refusedPresignsAnswered)) {
            keepLocked();
            return workspaceError(409, "upload_conflict");
        }
        // Presigning the same id again replaces the entry and clears what was received, so
        // finalize answers 409 until a PUT arrives under the new signature.
        state_.uploads[uploadId] = {target, channel, meetingId, std::nullopt};
        keepLocked();
        sinkUpload(target, channel);
    }
    // The object key holds the server's id even if the client named the scenario's meeting by its
    // external id.
    return LoopbackAnswer::json(
        200,
        nlohmann::json{{"uploadId", uploadId},
                       {"objectKey", "dev/" + (ofScenarioMeeting ? scenario_.meeting.serverId : meetingId) +
                                         "/" + channel},
                       {"signedUrl", base_ + target.substr(1)},
                       {"channel", channel}}
            .dump());
}

void DevWorkspaceServer::sinkUpload(const std::string& target, const std::string& channel) {
    PutSink sink;
    if (uploadsFolder_)
        sink.keepAs = *uploadsFolder_ / (channel + ".aac");
    server_.sinkPuts(target.substr(0, target.find('?')), std::move(sink));
}

// Called by the loopback server when a PUT ends. One that broke off is ignored, so its upload
// stays unreceived and can be sent again. Takes the mutex itself.
void DevWorkspaceServer::putEnded(const SunkPut& put) {
    if (!put.complete) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Only a PUT that presented an upload's latest signature counts.
    for (auto& upload : state_.uploads) {
        if (upload.second.target == put.target) {
            upload.second.received = put.length;
            keepLocked();
            return;
        }
    }
}

// Closes an upload whose bytes have arrived. It works on a copy of the entry, so logging and
// checking need no lock; the mutex is taken a second time to count the channel.
LoopbackAnswer DevWorkspaceServer::finalize(const RecordedRequest& request) {
    const std::string uploadId = textIn(jsonBodyOf(request), "uploadId");
    std::optional<DevServerState::Upload> upload;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = state_.uploads.find(uploadId); found != state_.uploads.end()) {
            upload = found->second;
        }
    }
    devServerLog("finalize of " + (upload ? upload->channel : std::string("(unknown)")) +
                 " under authorization " +
                 presentedId(headerText(request, "x-orvik-recording-authorization")));
    if (!upload) {
        return workspaceError(404, "upload_not_found");
    }
    // Tests whether a length was recorded, not how large it is, so a complete PUT of zero bytes
    // counts as received.
    if (!upload->received) {
        return workspaceError(409, "upload_incomplete");
    }
    bool notesBecameReady = false;
    {
        std::lock_guard lock(mutex_);
        // Only the scenario's meeting leads to notes. Uploads of adhoc meetings or of an earlier
        // occurrence with other ids are confirmed but not counted.
        if (isScenarioMeeting(upload->meetingId)) {
            state_.finalizedChannels.insert(upload->channel);
        }
        // The channels form a set, so finalizing "me" twice still leaves one, and the size is 2
        // only once "them" has come as well. The second test keeps the first instant and lets the
        // hook run once per occurrence when a finalize is repeated.
        if (state_.finalizedChannels.size() == 2 && !state_.notesReadyAt) {
            state_.notesReadyAt = std::chrono::system_clock::now();
            notesBecameReady = true;
        }
        keepLocked();
    }
    // Runs after the lock is released, so that a hook may call methods of this server that take
    // the mutex, such as restartMeetingClock.
    if (notesBecameReady && notesHooks_.ready)
        notesHooks_.ready();
    return LoopbackAnswer::json(
        200, nlohmann::json{{"uploadId", uploadId}, {"bytesUploaded", *upload->received}}.dump());
}

// Once the notes are ready they come with every poll until the next occurrence, as nothing marks
// them as fetched. The lists of reuploads and abandoned recordings are always empty here.
LoopbackAnswer DevWorkspaceServer::recordingsPoll(const RecordedRequest&) const {
    nlohmann::json notes = nlohmann::json::array();
    {
        std::lock_guard lock(mutex_);
        if (state_.notesReadyAt) {
            notes.push_back({{"meetingId", scenario_.meeting.serverId},
                             {"readyAt", instantText(*state_.notesReadyAt)},
                             {"decisions", scenario_.notes.decisions},
                             {"followUps", scenario_.notes.followUps},
                             {"hasSummary", scenario_.notes.hasSummary},
                             {"url", "/meetings/" + percentEncodePathSegment(scenario_.meeting.serverId)}});
        }
    }
    // Also outside the lock, and called on each poll that carries notes, so the hook has to cope
    // with repeated calls.
    if (!notes.empty() && notesHooks_.collected)
        notesHooks_.collected();
    return LoopbackAnswer::json(200, nlohmann::json{{"reuploads", nlohmann::json::array()},
                                                    {"abandoned", nlohmann::json::array()},
                                                    {"notes", notes}}
                                         .dump());
}

// The caller holds the mutex. The transcript becomes available together with the notes, and a
// scenario with an empty transcript never delivers one. Acknowledgement is left out on purpose of
// this test, so that acknowledgeTranscript can accept a repeat.
bool DevWorkspaceServer::transcriptDeliveredLocked() const {
    return state_.notesReadyAt && !scenario_.notes.transcript.empty();
}

LoopbackAnswer DevWorkspaceServer::transcriptDeliveries(const RecordedRequest&) const {
    nlohmann::json deliveries = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    // The delivery is offered on each request until it is acknowledged, always under the same id,
    // so a client that lost an answer gets it again.
    if (transcriptDeliveredLocked() && !state_.transcriptAcknowledged) {
        deliveries.push_back({{"deliveryId", state_.transcriptDeliveryId},
                              {"callId", "dev-call-" + scenario_.meeting.serverId},
                              {"meetingId", scenario_.meeting.serverId},
                              {"createdAt", instantText(*state_.notesReadyAt)},
                              {"transcriptText", scenario_.notes.transcript}});
    }
    return LoopbackAnswer::json(200, nlohmann::json{{"deliveries", deliveries}}.dump());
}

LoopbackAnswer DevWorkspaceServer::acknowledgeTranscript(const RecordedRequest& request) {
    const std::string deliveryId = textIn(jsonBodyOf(request), "deliveryId");
    std::lock_guard lock(mutex_);
    // Both tests are needed: the delivery id exists from the start of the occurrence, before there
    // is a transcript to acknowledge. Repeating a valid acknowledgement gives 200 again.
    if (deliveryId != state_.transcriptDeliveryId || !transcriptDeliveredLocked()) {
        return workspaceError(404, "delivery_not_found");
    }
    state_.transcriptAcknowledged = true;
    keepLocked();
    return LoopbackAnswer::json(200, R"({"status":"acknowledged"})");
}

// The caller holds the mutex, as two of the fields come from the state; the rest are fixed or
// taken from the scenario's user.
nlohmann::json DevWorkspaceServer::calendarLocked() const {
    return {{"id", kCalendarId},
            {"name", scenario_.user.email},
            {"color", "#4285F4"},
            {"accessRole", "owner"},
            {"primary", true},
            {"selected", state_.calendarSelected},
            {"visible_to_team", state_.calendarVisibleToTeam},
            {"selectable", true}};
}

LoopbackAnswer DevWorkspaceServer::calendars(const RecordedRequest&) const {
    std::lock_guard lock(mutex_);
    // The call to array() makes sure that the single calendar goes out as a list of one and not as
    // a bare object.
    return LoopbackAnswer::json(200, nlohmann::json::array({calendarLocked()}).dump());
}

// A change names "selected", "visible_to_team" or both, each true or false.
LoopbackAnswer DevWorkspaceServer::updateCalendar(const RecordedRequest& request) {
    const auto change = jsonBodyOf(request);
    const auto flag = [&](const char* key) -> std::optional<bool> {
        const auto found = change.find(key);
        if (found == change.end() || !found->is_boolean()) {
            return std::nullopt;
        }
        return found->get<bool>();
    };
    const auto selected = flag("selected");
    const auto visibleToTeam = flag("visible_to_team");
    // Counts the flags that were understood and compares them with the number of keys, which
    // catches unknown keys and wrong types alike. A body with "selected" as true and a "color"
    // gives 1 against 2 and is refused whole; "selected" as the text "yes" gives 0.
    const std::size_t understood = (selected ? 1U : 0U) + (visibleToTeam ? 1U : 0U);
    if (understood == 0 || understood != change.size()) {
        return workspaceError(400, "invalid_params");
    }
    std::lock_guard lock(mutex_);
    // A flag that was not named keeps its present value.
    state_.calendarSelected = selected.value_or(state_.calendarSelected);
    state_.calendarVisibleToTeam = visibleToTeam.value_or(state_.calendarVisibleToTeam);
    keepLocked();
    return LoopbackAnswer::json(200, calendarLocked().dump());
}

// Puts both flags back to true and answers in the same list form as calendars, not with the single
// object that updateCalendar returns.
LoopbackAnswer DevWorkspaceServer::resetCalendars(const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    state_.calendarSelected = true;
    state_.calendarVisibleToTeam = true;
    keepLocked();
    return LoopbackAnswer::json(200, nlohmann::json::array({calendarLocked()}).dump());
}

LoopbackAnswer DevWorkspaceServer::deals(const RecordedRequest&) const {
    return LoopbackAnswer::json(200, nlohmann::json{{"deals", scenario_.deals}}.dump());
}

// An action is "done" or "snooze" (which needs "until") on a "ref" naming a task or a signal.
LoopbackAnswer DevWorkspaceServer::itemAction(const RecordedRequest& request) const {
    const auto body = jsonBodyOf(request);
    const std::string action = textIn(body, "action");
    const auto ref = body.find("ref");
    // One non-empty id is enough, and both may be given. The ref is tested as an object before it
    // is read.
    const bool named = ref != body.end() && ref->is_object() &&
                       (!textIn(*ref, "taskId").empty() || !textIn(*ref, "signalId").empty());
    // "done" needs nothing more, while "snooze" without an "until" is refused, as is any other
    // action. Only the form is checked: no item is looked up and nothing is stored.
    if (!named || (action != "done" && (action != "snooze" || textIn(body, "until").empty()))) {
        return workspaceError(400, "invalid_params");
    }
    return LoopbackAnswer::json(200, nlohmann::json{{"ok", true}}.dump());
}

}  // namespace ruzovired::testing
