#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "servers/LoopbackServer.h"
#include "servers/dev/DevIssuedSecrets.h"
#include "servers/dev/DevScenario.h"

namespace ruzovired::testing {

// The workspace server of the development server, on its own LoopbackServer: the sign-in page that
// hands the code to "orvik://auth-callback", the workspace directory, device registration and
// status, the meetings feed with the scenario's meeting (and its following one), recording authorizations,
// the election, presigned uploads into the server itself (streamed and counted, kept only when asked; the
// signed URL carries a signature, and only a PUT that presents it counts), finalize, the user's one calendar
// (the visible-calendars list: it can be switched off and on, shared or not, and reset), hiding the meeting
// from the computer (the feed leaves it out from then on), unplanned meetings minted for a recording started
// by hand (their audio is taken as the scenario meeting's is), the page a meeting opens in the browser
// ("/calendar?meeting=<id>", naming the meeting), and the empty revocation feed; once both channels of
// the scenario's meeting were finalized, the recordings
// poll announces the scenario's notes at their web path "/meetings/<serverId>", and the transcript feed
// offers the scenario's transcript, if it has one, until it is acknowledged. The scenario's faults come
// first: the presigns it refuses are answered 503 (or 409 "upload_conflict", for the refusals the
// application keeps until a person retries) before any is granted. The notes' hooks hear when the notes
// become ready and each time a recordings poll carries them.
//
// Requests under "/api/ruzovired/" need the bearer token of the scenario's user (an expired one
// gets a 401, as a real server's does) and the workspace header; those past registration also the
// device headers, which are checked for presence only so that a device of an earlier run stays
// paired. Each request is logged on standard error by method, path and status, never with a
// token, code or body; so is the id of each recording authorization it mints, and the one each
// presign and finalize presents. Given `secrets`, each device secret and upload signature it
// hands out is also written down there. Safe from any thread.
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
                       std::shared_ptr<DevIssuedSecrets> secrets = nullptr, NotesHooks notesHooks = {});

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

    void route(const std::string& method, const std::string& path, Caller caller, Handler handler);
    std::optional<LoopbackAnswer> refusal(const RecordedRequest& request, Caller caller) const;

    LoopbackAnswer signInPage(const RecordedRequest& request) const;
    LoopbackAnswer directory(const RecordedRequest& request) const;
    LoopbackAnswer registerDevice(const RecordedRequest& request);
    LoopbackAnswer deviceStatus(const RecordedRequest& request) const;
    LoopbackAnswer meetings(const RecordedRequest& request);
    LoopbackAnswer hideMeeting(const RecordedRequest& request);
    LoopbackAnswer authorize(const RecordedRequest& request) const;
    LoopbackAnswer elect(const RecordedRequest& request) const;
    LoopbackAnswer presign(const RecordedRequest& request);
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

    bool isScenarioMeeting(const std::string& meetingId) const;
    // The server's id of the scenario's or a minted unplanned meeting; nothing for another.
    std::optional<std::string> meetingIdOf(const std::string& externalId) const;
    bool isAdhocMeeting(const std::string& meetingId) const;
    // The title of the scenario's or a minted meeting, by the server's id or the external one.
    std::optional<std::string> meetingTitleOf(const std::string& meetingId) const;
    LoopbackAnswer mintAdhocMeeting(const RecordedRequest& request);
    LoopbackAnswer meetingPage(const RecordedRequest& request) const;

    struct Upload {
        // Path and signature query, as the PUT must present them.
        std::string target;
        std::string channel;
        bool ofScenarioMeeting = false;
    };
    struct AdhocMeeting {
        std::string meetingId;
        std::string title;
    };

    DevScenario scenario_;
    std::optional<std::filesystem::path> uploadsFolder_;
    std::shared_ptr<DevIssuedSecrets> secrets_;
    NotesHooks notesHooks_;
    std::string base_;

    mutable std::mutex mutex_;
    std::optional<std::chrono::system_clock::time_point> meetingStartsAt_;
    std::map<std::string, std::string> registeredAt_;
    std::map<std::string, Upload> uploads_;
    // The channels of the scenario's meeting finalized so far.
    std::set<std::string> finalizedChannels_;
    int unavailablePresignsAnswered_ = 0;
    int refusedPresignsAnswered_ = 0;
    std::optional<std::chrono::system_clock::time_point> notesReadyAt_;
    const std::string transcriptDeliveryId_;
    bool transcriptAcknowledged_ = false;
    bool calendarSelected_ = true;
    bool calendarVisibleToTeam_ = true;
    // The unplanned meetings minted for recordings started by hand, by external id. They are
    // authorized, elected and uploaded as the scenario's meeting is, but bring no notes.
    std::map<std::string, AdhocMeeting> adhocMeetings_;
    // Hidden from this computer: the feed leaves the meeting out from then on.
    std::atomic<bool> meetingHidden_ = false;
    // Last, so that it stops answering before the state its answers read goes away.
    LoopbackServer server_;
};

}  // namespace ruzovired::testing
