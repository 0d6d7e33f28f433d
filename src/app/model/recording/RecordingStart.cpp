/*
 * Takes a meeting from a request to a running session through steps that hop between the main
 * thread and a worker. An ad-hoc meeting is created on the server first; from there it follows the
 * same path as a planned one: local refusals, the pre-meeting check, the mint, then the session.
 * The starting meeting id kept in the model is the reservation that holds other starts off during
 * those hops. Each step hands a continuation on, and the wrapped ones tidy up their own state
 * before running the caller's, so every early return has to run its continuation.
 */
#include "model/recording/RecordingStart.h"

#include <algorithm>

#include "auth/APIError.h"
#include "auth/ClientTooOldCopy.h"
#include "capture/RecordingSession.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationStore.h"
#include "consent/KillSwitchState.h"
#include "halo/HaloSurface.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/RefusalSentences.h"
#include "model/RequiredCollaborator.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/recording/RecordingStartModel.h"
#include "notifications/rows/ZoneCalendar.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

constexpr const char* startNotPairedSentence = "Not paired \u2014 sign in before recording.";

// The prefix is six characters long, and `createAdhoc` cuts off the same six to find the token, so
// the two must change together.
bool startIsAdhoc(const std::string& id) {
    return id.starts_with("adhoc-");
}

// Whether an ad-hoc creation failed where the server may still have made the meeting.
bool startMayHaveReachedServer(const std::exception_ptr& error) {
    // An exception pointer can't be inspected directly; rethrowing it is how its type and kind are
    // reached.
    try {
        std::rethrow_exception(error);
    } catch (const AdhocMeetingError& failure) {
        // Both conditions are needed: a transport failure that carries no error, or one of another
        // kind, counts as not having reached the server.
        return failure.kind() == AdhocMeetingError::Kind::transport && failure.transportError() &&
               failure.transportError()->kind() == APIError::Kind::unavailable;
    } catch (...) {
        return false;
    }
}

}  // namespace

RecordingStart::RecordingStart(Dependencies dependencies, RecordingStartModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // None of these is tested again before use; an empty clock or notice function would throw when
    // called in the middle of a start.
    requireCollaborator("RecordingStart", deps_.mainExecutor, "a main executor");
    requireCollaborator("RecordingStart", deps_.background, "a background executor");
    requireCollaborator("RecordingStart", deps_.flows, "the model's flows");
    requireCollaborator("RecordingStart", deps_.now, "a clock");
    requireCollaborator("RecordingStart", deps_.clientTooOld, "the out-of-date check");
    requireCollaborator("RecordingStart", deps_.placeRefusedNotice, "the refused notice");
}

// A way out of a start clears the reservation only while it is still this start's: another start
// may have reserved its own meeting in the meantime.
void RecordingStart::clearStartingMeetingIf(const std::string& meetingExternalId) {
    if (model_.startingMeetingId() == meetingExternalId)
        model_.setStartingMeetingId(std::nullopt);
}

void RecordingStart::mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                  Instant decidedAt, bool askIfUndecided, Done done) {
    const std::string id = meeting.externalId;
    // The same id is let through on purpose: `mintAdhocAndStart` has already reserved it by the
    // time `adhocCreated` calls in here. Turning away any reservation would make an ad-hoc start
    // block itself.
    if (const auto starting = model_.startingMeetingId(); starting && *starting != id) {
        if (done)
            done();
        return;
    }
    model_.setStartingMeetingId(id);
    // The reservation goes before `done` runs, so a caller that starts another meeting from `done`
    // isn't turned away by this one. With the flow gone, `done` still runs.
    Done finish = [flow = weak_from_this(), id, done = std::move(done)] {
        if (const auto self = flow.lock())
            self->clearStartingMeetingIf(id);
        if (done)
            done();
    };
    if (refusedBeforeCheck(meeting)) {
        finish();
        return;
    }
    model_.refusedByPreMeetingCheck(meeting, askIfUndecided,
                                    [flow = weak_from_this(), meeting, disclosureTextVersion, decidedAt,
                                     askIfUndecided, finish](bool refused) {
                                        const auto self = flow.lock();
                                        if (!self || refused) {
                                            finish();
                                            return;
                                        }
                                        self->mintAfterCheck(meeting, disclosureTextVersion, decidedAt,
                                                             askIfUndecided, finish);
                                    });
}

// An out-of-date copy only says so; every other refusal is announced.
bool RecordingStart::refusedBeforeCheck(const RuzoviredMeeting& meeting) {
    // The first match wins and only its sentence is shown: a copy that is both out of date and
    // unpaired reports only that it is out of date.
    if (clientTooOld()) {
        model_.setLastError(std::string(ClientTooOldCopy::blockedSentence));
        return true;
    }
    if (model_.killSwitchOn()) {
        announceRefusal(std::string(KillSwitchState::userFacingSentence),
                        {HealthReason::recordingDisabledByOrg});
        return true;
    }
    if (const auto busy = busyRecordingRefusal(meeting)) {
        announceRefusal(*busy, {});
        return true;
    }
    if (!model_.authorizationClient()) {
        announceRefusal(startNotPairedSentence, {});
        return true;
    }
    return false;
}

// The mint blocks on the server, so it runs on a worker; the rest resumes on the main thread.
void RecordingStart::mintAfterCheck(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                    Instant decidedAt, bool askIfUndecided, Done finish) {
    // The client is fetched on the main thread and captured, and the meeting is copied, so the
    // worker reads neither the model nor the caller's reference.
    deps_.background->post([flow = weak_from_this(), main = deps_.mainExecutor,
                            client = model_.authorizationClient(), meeting, disclosureTextVersion, decidedAt,
                            askIfUndecided, finish] {
        std::exception_ptr failure;
        try {
            client->mint(meeting.externalId, static_cast<int>(disclosureTextVersion), askIfUndecided);
        } catch (...) {
            // The failure is carried to the main thread as a value, because the refusal it turns
            // into writes to the model.
            failure = std::current_exception();
        }
        main->post([flow, meeting, disclosureTextVersion, decidedAt, failure, finish] {
            if (const auto self = flow.lock()) {
                if (failure)
                    self->announceRefusal(RefusalSentences::forMint(failure), {});
                else
                    self->minted(meeting, disclosureTextVersion, decidedAt);
            }
            // Outside the lock test, so that the continuation runs after a success, a failure or
            // the end of the flow alike.
            finish();
        });
    });
}

void RecordingStart::minted(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                            Instant decidedAt) {
    if (!startIsAdhoc(meeting.externalId)) {
        // Kept before the session is tried, so the answer stays even if the session then refuses.
        // An ad-hoc meeting's answer isn't kept.
        model_.keepRecordAnswer(ConsentDecision(meeting.externalId, ConsentOutcome::record,
                                                meeting.attendeeSetHash, decidedAt, disclosureTextVersion));
    }
    startRecording(meeting);
}

void RecordingStart::startRecording(const RuzoviredMeeting& meeting) {
    // Checked again although `refusedBeforeCheck` did so: the check and the mint took time, and
    // this method is also entered directly and after a stop.
    if (clientTooOld()) {
        model_.setLastError(std::string(ClientTooOldCopy::blockedSentence));
        return;
    }
    // The session takes a new recording only once the last one is sealed.
    if (model_.stopUnderWay()) {
        // The retry enters from the top, so the out-of-date check, the stop check and the folder
        // check are all made again for the state at that time.
        model_.afterStops([flow = weak_from_this(), meeting] {
            if (const auto self = flow.lock())
                self->startRecording(meeting);
        });
        return;
    }
    // Comes before the session is fetched, so that the session used below is the one that stands
    // after any rebuild.
    model_.rebuildFolderIfMoved();
    const auto session = model_.recordingSession();
    if (!session)
        return;
    // Despite its name, this call is what starts the session; an empty answer means it is running.
    if (const auto refusal = sessionRefusal(*session, meeting)) {
        announceRefusal(*refusal, {});
        return;
    }
    // Set only after the session has started, so a refused start leaves the model's recording id
    // as it was. The continuations of an ad-hoc start compare this id to tell success from
    // failure.
    model_.setRecordingMeetingId(meeting.externalId);
    bindAuthorization(*session, meeting.externalId);
    model_.setLastError(std::nullopt);
    if (startIsAdhoc(meeting.externalId))
        model_.dropClassifyCard();
}

std::optional<std::string> RecordingStart::sessionRefusal(CaptureSessionControl& session,
                                                          const RuzoviredMeeting& meeting) const {
    try {
        session.start(meeting);
    } catch (const RecordingSession::StartRefusal& refusal) {
        if (refusal.kind() == RecordingSession::StartRefusal::Kind::notAuthorized)
            return "Recording was not authorized for this meeting.";
        // Every kind but `notAuthorized` is worded as busy. `busyRecordingRefusal` may still find
        // nothing in the way, for instance when the model's recording id is this very meeting; the
        // sentence then names no running title.
        return busyRecordingRefusal(meeting).value_or(
            RefusalSentences::busyRecordingSentence(std::nullopt, RefusalSentences::quotedTitle(meeting)));
    } catch (const std::exception& error) {
        return "Could not start recording: " + std::string(error.what());
    }
    return std::nullopt;
}

void RecordingStart::bindAuthorization(const CaptureSessionControl& session,
                                       const std::string& meetingExternalId) {
    const auto itemId = session.itemId();
    const auto authorizations = model_.authorizations();
    const auto store = model_.recordingStore();
    // Missing any of the three, the recording goes on unbound and nothing is reported.
    if (!itemId || !authorizations || !store)
        return;
    if (const auto authorization = authorizations->usableAuthorization(meetingExternalId)) {
        try {
            store->bindAuthorization(*itemId, authorization->authorizationId, authorization->meetingId,
                                     authorization->attendeeSetHash);
        } catch (const std::exception&) {
            // The recording runs unbound; the upload's repair binds it later.
        }
    }
}

std::optional<std::string> RecordingStart::busyRecordingRefusal(const RuzoviredMeeting& starting) const {
    // A recording being stopped is already over for whoever starts the next one.
    if (model_.stopUnderWay())
        return std::nullopt;
    const auto session = model_.recordingSession();
    const auto recording = model_.recordingMeetingId();
    // Either sign is enough to be busy: a running session, or a recording id in the model without
    // one.
    const bool running = session && session->isRunning();
    if (!running && !recording)
        return std::nullopt;
    // An empty id equals no meeting, so a running session without an id falls through and is
    // refused without a title.
    if (recording == starting.externalId)
        return std::nullopt;
    std::optional<std::string> runningTitle;
    // Only a planned meeting still among the polled ones gives a title; for an ad-hoc one the
    // sentence is built without it.
    if (recording && !startIsAdhoc(*recording)) {
        if (const auto polled = model_.polledMeeting(*recording))
            runningTitle = RefusalSentences::quotedTitle(*polled);
    }
    return RefusalSentences::busyRecordingSentence(runningTitle, RefusalSentences::quotedTitle(starting));
}

// Paths that write only the last error, such as the out-of-date one, place no notice and note no
// refused start.
void RecordingStart::announceRefusal(const std::string& sentence, const std::vector<HealthReason>& reasons) {
    model_.setLastError(sentence);
    model_.noteStartRefused(reasons);
    deps_.placeRefusedNotice(sentence);
}

void RecordingStart::mintAdhocAndStart(const RuzoviredMeeting& meeting, Done done) {
    const std::string id = meeting.externalId;
    // On every way out the remembered call platform goes, unless this meeting now records.
    Done leave = [flow = weak_from_this(), id, done = std::move(done)] {
        // The id comparison protects a platform remembered for another call: when a start for A
        // ends after B's platform was stored, B's stays.
        if (const auto self = flow.lock(); self && self->model_.recordingMeetingId() != id &&
                                           self->callPlatform_ &&
                                           self->callPlatform_->meetingExternalId == id)
            self->callPlatform_.reset();
        if (done)
            done();
    };
    if (const auto starting = model_.startingMeetingId(); starting && *starting != id) {
        leave();
        return;
    }
    // Stricter than `busyRecordingRefusal`: any recording id in the model refuses the start, even
    // this meeting's own or one whose stop is under way.
    if (model_.recordingMeetingId()) {
        model_.clearPendingConsent();
        model_.setLastError("Already recording \u2014 stop the current recording first.");
        leave();
        return;
    }
    // Reserved before the server call, so that another start can't slip in while the meeting is
    // being created.
    model_.setStartingMeetingId(id);
    createAdhoc(meeting, [flow = weak_from_this(), id, leave] {
        // `mintAndStart` clears the reservation on its own way out; this covers the ends that
        // never get there, such as a failed creation.
        if (const auto self = flow.lock())
            self->clearStartingMeetingIf(id);
        leave();
    });
}

void RecordingStart::createAdhoc(const RuzoviredMeeting& meeting, Done finish) {
    const auto client = model_.adhocClient();
    if (!client) {
        model_.setLastError(startNotPairedSentence);
        finish();
        return;
    }
    const std::string& id = meeting.externalId;
    // `substr` throws when its position is past the end, hence the minimum. For "adhoc-" plus an
    // id, it yields the id; a three-character string yields an empty one, and the prefix test
    // below refuses it.
    const auto captureToken = Uuid::parse(id.substr(std::min<std::size_t>(id.size(), 6)));
    if (!startIsAdhoc(id) || !captureToken) {
        model_.setLastError("Could not start recording: malformed ad-hoc id.");
        finish();
        return;
    }
    std::optional<ConferencingPlatform> platform;
    // A platform remembered for a different meeting must not name this one, so the title is then
    // made without any.
    if (callPlatform_ && callPlatform_->meetingExternalId == id)
        platform = callPlatform_->platform;
    const std::string title = RefusalSentences::adhocMeetingTitle(
        meeting.startsAt.value_or(model_.pollClockNow()), platform, ZoneCalendar::current());
    deps_.background->post([flow = weak_from_this(), main = deps_.mainExecutor, client, meeting,
                            token = *captureToken, title, finish] {
        std::exception_ptr failure;
        try {
            client->mint(token, title);
        } catch (...) {
            failure = std::current_exception();
        }
        // The client travels along so that a later abort goes to the same one that tried the
        // creation.
        main->post([flow, client, meeting, failure, finish] {
            if (const auto self = flow.lock())
                self->adhocCreated(meeting, client, failure, finish);
            else
                finish();
        });
    });
}

void RecordingStart::adhocCreated(const RuzoviredMeeting& meeting,
                                  const std::shared_ptr<AdhocMeetingClient>& client,
                                  const std::exception_ptr& failure, Done finish) {
    if (failure) {
        announceRefusal(RefusalSentences::forAdhocAnchor(failure), {});
        if (startMayHaveReachedServer(failure)) {
            // Sent only when the server may have made the meeting. The start doesn't wait for it:
            // `finish` below runs as soon as the abort is posted.
            deps_.background->post([client, id = meeting.externalId] {
                try {
                    client->abort(id);
                } catch (const std::exception&) {
                    // Nothing more can be done about a meeting that may not exist.
                }
            });
        }
        finish();
        return;
    }
    // From here the ad-hoc meeting goes through the same refusals and mint as a planned one, with
    // the present moment as the time of the decision.
    mintAndStart(meeting, MeetingDecisions::currentDisclosureTextVersion, deps_.now(), true,
                 [flow = weak_from_this(), id = meeting.externalId, finish] {
                     const auto self = flow.lock();
                     // The continuation isn't told how the start ended, so the recording id is the
                     // test: equal means it records and must be left alone. With the flow gone,
                     // nothing is retired.
                     if (!self || self->model_.recordingMeetingId() == id) {
                         finish();
                         return;
                     }
                     self->retireUnstartedAdhoc(id, finish);
                 });
}

// The server meeting exists but nothing records it: abort it, or end it when the abort fails.
void RecordingStart::retireUnstartedAdhoc(const std::string& externalId, Done finish) {
    // The client is taken from the model before the hop. `finish` waits for the server calls here,
    // and runs even when there is no client.
    deps_.background->post([main = deps_.mainExecutor, client = model_.adhocClient(), externalId, finish] {
        if (client) {
            try {
                client->abort(externalId);
            } catch (const std::exception&) {
                // Reached only when the abort threw, so a meeting that was aborted isn't closed as
                // well.
                try {
                    client->close(externalId, std::nullopt, true);
                } catch (const std::exception&) {
                    // Its outcome is not followed.
                }
            }
        }
        main->post(finish);
    });
}

bool RecordingStart::clientTooOld() const {
    // Once latched, the dependency is no longer asked, so its answer can't lift the block.
    return clientTooOldLatched_ || deps_.clientTooOld();
}

// The refusal goes on the call-consent card only where a refusal may take the slot, or where an
// unplanned call's card shows already; elsewhere the menu reports it.
bool RecordingStart::recordNowShowingRefusal(Instant now) {
    if (deps_.flows->recordNowFromHalo(now))
        return true;
    // No sentence means there is nothing to show, which counts as handled, so the menu stays
    // quiet.
    const auto refusal = deps_.flows->adhocRecordingRefusalSentence();
    if (!refusal)
        return true;
    const auto shown = model_.haloSurface();
    const bool callShows = shown && shown->unplannedCallId();
    if (!HaloSurface::refusalMayTakeSlot(shown) && !callShows)
        return false;
    // A fresh card for a free slot, with a new id and no call; the branches below fill it in or
    // replace it when a call already shows.
    HaloCallConsent card{Uuid::random(), std::nullopt, now,
                         std::nullopt,   std::nullopt, model_.signedInIdentity(),
                         false,          false};
    // An offer becomes a consent card for the same call: id, platform and meeting overlap carry
    // over, and `fromOffer` records where it came from.
    if (const auto* offer = shown ? shown->get<HaloCallOffer>() : nullptr) {
        card.callId = offer->callId;
        card.platform = offer->platform;
        card.fromOffer = true;
        card.duringMeeting = offer->duringMeeting;
    } else if (const auto* consent = shown ? shown->get<HaloCallConsent>() : nullptr) {
        // A consent card already showing is kept whole, its id included, so only its refusal
        // changes.
        card = *consent;
    }
    // Set after the branches, because copying the shown card would overwrite it.
    card.refusal = refusal;
    model_.setHaloSurface(HaloSurface(std::move(card)));
    return true;
}

}  // namespace ruzovired
