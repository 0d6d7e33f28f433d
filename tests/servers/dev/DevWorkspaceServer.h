#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "servers/LoopbackServer.h"
#include "servers/dev/DevIssuedSecrets.h"
#include "servers/dev/DevScenario.h"
#include "servers/dev/DevServerState.h"
#include "servers/dev/DevStateFile.h"

namespace ruzovired::testing {

// The workspace server of the development server, on its own LoopbackServer: the sign-in page that
// hands the code to "orvik://auth-callback", the workspace directory, device registration and
// status, the meetings feed with the scenario's meeting (and its following one), recording
// authorizations (minted, revoked, marked discarded), the election, presigned uploads into the
// server itself (streamed and counted, kept only when asked; the signed URL carries a signature, and
// only a PUT that presents it counts), finalize, the user's one calendar (the visible-calendars
// list: it can be switched off and on, shared or not, and reset), hiding a meeting from the computer
// (the feed leaves it out until it is restored) and the list of hidden ones, unplanned meetings
// minted for a recording started by hand (their audio is taken as the scenario meeting's is; they
// can be closed, marked ended, cancelled, filed under a type and a deal, or aborted), the
// scenario's deals, item actions, the page a meeting opens in the browser ("/calendar?meeting=<id>",
// naming the meeting), and the empty revocation feed; once both channels of the scenario's meeting
// were finalized, the recordings poll announces the scenario's notes at their web path
// "/meetings/<serverId>", and the transcript feed offers the scenario's transcript, if it has one,
// until it is acknowledged. The scenario's faults come first: the presigns it refuses are answered
// 503 (or 409 "upload_conflict", for the refusals the application keeps until a person retries)
// before any is granted. The notes' hooks hear when the notes become ready and each time a
// recordings poll carries them.
//
// Requests under "/api/ruzovired/" need the bearer token of the scenario's user (an expired one
// gets a 401, as a real server's does) and the workspace header; those past registration also the
// device headers, which are checked for presence only so that a device of an earlier run stays
// paired. Each request is logged on standard error by method, path and status, never with a
// token, code or body; so is the id of each recording authorization it mints, and the one each
// presign and finalize presents. Given `secrets`, each device secret and upload signature it
// hands out is also written down there. A request for a path it does not serve gets a 404
// "not_found", as a real server's does.
//
// Given `state`, it starts from the state kept there and keeps every change of it there before it
// answers, so that a server started again over the same folder knows what this one knew: the
// scenario's meeting keeps the ids this one made up for it, and its start, until it has ended (then
// a server starting over begins the meeting's next occurrence, and still knows the earlier one); the
// devices, minted meetings, uploads (with what arrived of each) and everything else carry on. Safe
// from any thread.
class DevWorkspaceServer {
  public:
    // Called outside the server's lock, on the thread of the request that caused them.
    struct NotesHooks {
        std::function<void()> ready;
        std::function<void()> collected;
    };

    // Listens on that port of 127.0.0.1; throws std::runtime_error when it is taken. With
    // `uploads`, each channel's last upload is also kept there as "me.aac" or "them.aac".
    DevWorkspaceServer(DevScenario scenario, int port,
                       std::optional<std::filesystem::path> uploads = std::nullopt,
                       std::shared_ptr<DevIssuedSecrets> secrets = nullptr, NotesHooks notesHooks = {},
                       std::optional<DevStateFile> state = std::nullopt);

    // "http://127.0.0.1:<port>/".
    const std::string& baseURL() const { return base_; }

    // The instant the scenario's meeting starts; for a meeting counted from the first poll, the
    // first meetings request fixes it (until then it counts from now).
    std::chrono::system_clock::time_point meetingStartsAt() const;
    // Counts the meeting's start afresh: from now, or for a meeting counted from the first poll,
    // from the next meetings request.
    void restartMeetingClock();

  private:
    using Handler = std::function<LoopbackAnswer(const RecordedRequest&)>;
    enum class Caller { user, device };

    // The state to start from: the kept one where it still holds, else a new one; with the mutex
    // not yet shared.
    void resume(std::optional<DevServerState> kept);
    void beginOccurrence();
    // Writes the state down, when it is kept; with the mutex held.
    void keepLocked() const;
    void routeAll();
    void routeMeetingHiding(const std::string& externalId);

    void route(const std::string& method, const std::string& path, Caller caller, Handler handler);
    std::optional<LoopbackAnswer> refusal(const RecordedRequest& request, Caller caller) const;

    LoopbackAnswer signInPage(const RecordedRequest& request) const;
    LoopbackAnswer directory(const RecordedRequest& request) const;
    LoopbackAnswer registerDevice(const RecordedRequest& request);
    LoopbackAnswer deviceStatus(const RecordedRequest& request) const;
    LoopbackAnswer meetings(const RecordedRequest& request);
    LoopbackAnswer hideMeeting(const std::string& externalId);
    LoopbackAnswer restoreMeeting(const std::string& externalId);
    LoopbackAnswer hiddenMeetings(const RecordedRequest& request) const;
    LoopbackAnswer authorize(const RecordedRequest& request) const;
    LoopbackAnswer revokeAuthorization(const RecordedRequest& request) const;
    LoopbackAnswer markDiscarded(const RecordedRequest& request) const;
    LoopbackAnswer elect(const RecordedRequest& request) const;
    LoopbackAnswer presign(const RecordedRequest& request);
    // Notes what arrived for the upload whose signed target a whole PUT presented.
    void putEnded(const SunkPut& put);
    void sinkUpload(const std::string& target, const std::string& channel);
    LoopbackAnswer finalize(const RecordedRequest& request);
    LoopbackAnswer recordingsPoll(const RecordedRequest& request) const;
    // Whether the transcript feed carries the scenario's transcript, acknowledged or not; with the
    // mutex held.
    bool transcriptDeliveredLocked() const;
    LoopbackAnswer transcriptDeliveries(const RecordedRequest& request) const;
    LoopbackAnswer acknowledgeTranscript(const RecordedRequest& request);
    LoopbackAnswer calendars(const RecordedRequest& request) const;
    LoopbackAnswer updateCalendar(const RecordedRequest& request);
    LoopbackAnswer resetCalendars(const RecordedRequest& request);
    // The calendar as the list shows it; with the mutex held.
    nlohmann::json calendarLocked() const;
    LoopbackAnswer deals(const RecordedRequest& request) const;
    LoopbackAnswer itemAction(const RecordedRequest& request) const;

    bool isScenarioMeeting(const std::string& meetingId) const;
    // The server's id of the scenario's or a known meeting; nothing for another.
    std::optional<std::string> meetingIdOf(const std::string& externalId) const;
    // A known meeting besides the scenario's current one, by the server's id.
    bool isKnownMeeting(const std::string& meetingId) const;
    // The title of the scenario's or a known meeting, by the server's id or the external one.
    std::optional<std::string> meetingTitleOf(const std::string& meetingId) const;
    LoopbackAnswer mintAdhocMeeting(const RecordedRequest& request);
    // Closes, ends, cancels or files an unplanned meeting, as the body asks.
    LoopbackAnswer changeAdhocMeeting(const RecordedRequest& request);
    LoopbackAnswer classifyAdhocMeetingLocked(DevServerState::KnownMeeting& meeting,
                                              const nlohmann::json& classification);
    LoopbackAnswer abortAdhocMeeting(const RecordedRequest& request);
    LoopbackAnswer meetingPage(const RecordedRequest& request) const;

    DevScenario scenario_;
    std::optional<std::filesystem::path> uploadsFolder_;
    std::shared_ptr<DevIssuedSecrets> secrets_;
    NotesHooks notesHooks_;
    std::optional<DevStateFile> stateFile_;
    std::string base_;

    mutable std::mutex mutex_;
    DevServerState state_;
    // Last, so that it stops answering before the state its answers read goes away.
    LoopbackServer server_;
};

}  // namespace ruzovired::testing
