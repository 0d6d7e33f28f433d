/*
 * Takes a meeting from the wish to record to a running session, or to a refusal the user can see.
 * A planned meeting passes local checks, the pre-meeting check and a mint on a worker before
 * startRecording; an ad-hoc one is first created on the server and then follows the same path.
 * startingMeetingId_ reserves the meeting during these asynchronous steps, and each path must end
 * in its completion callback, which releases the reservation. An ad-hoc meeting that was created
 * but did not start recording is retired on the server.
 */
#include <algorithm>

#include "auth/APIError.h"
#include "auth/ClientTooOldCopy.h"
#include "capture/RecordingSession.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationStore.h"
#include "health/PanelState.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/MenuBarModel.h"
#include "model/RefusalSentences.h"
#include "model/arming/ArmingPass.h"
#include "model/services/ServerStack.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

constexpr const char* startNotPairedSentence = "Not paired \u2014 sign in before recording.";

bool startIsAdhoc(const std::string& id) {
    return id.starts_with("adhoc-");
}

// Whether an ad-hoc creation failed where the server may still have made the meeting.
bool startMayHaveReachedServer(const std::exception_ptr& error) {
    // Rethrowing is the way to learn the type behind an exception_ptr. Only a transport failure of
    // kind unavailable leaves the result open; every other error counts as nothing created.
    try {
        std::rethrow_exception(error);
    } catch (const AdhocMeetingError& failure) {
        return failure.kind() == AdhocMeetingError::Kind::transport && failure.transportError() &&
               failure.transportError()->kind() == APIError::Kind::unavailable;
    } catch (...) {
        return false;
    }
}

}  // namespace

// A way out of a start clears the reservation only while it is still this start's: another start
// may have reserved its own meeting in the meantime.
void MenuBarModel::clearStartingMeetingIf(const std::string& meetingExternalId) {
    if (startingMeetingId_ == meetingExternalId)
        setStartingMeetingId(std::nullopt);
}

void MenuBarModel::mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                Instant decidedAt, bool askIfUndecided, Done done) {
    const std::string id = meeting.externalId;
    // Another meeting's reservation blocks this start silently. The same id is let through,
    // because mintAdhocAndStart has already reserved it before calling here. The reservation is
    // not ours on this exit, so done is called directly and nothing is cleared.
    if (startingMeetingId_ && *startingMeetingId_ != id) {
        if (done)
            done();
        return;
    }
    setStartingMeetingId(id);
    QPointer<MenuBarModel> self(this);
    // From here on every exit goes through finish. It releases the reservation before calling
    // done, and done runs even if the model is gone.
    Done finish = [self, id, done = std::move(done)] {
        if (self)
            self->clearStartingMeetingIf(id);
        if (done)
            done();
    };
    if (clientTooOldLatched()) {
        setLastError(std::string(ClientTooOldCopy::blockedSentence));
        finish();
        return;
    }
    if (killSwitchDisabled_) {
        announceStartRefusal(std::string(KillSwitchState::userFacingSentence),
                             {HealthReason::recordingDisabledByOrg});
        finish();
        return;
    }
    // Asked before the mint, so that a start that cannot succeed does not reach the server.
    if (const auto busy = busyRecordingRefusal(meeting)) {
        announceStartRefusal(*busy, {});
        finish();
        return;
    }
    if (!stack_->authorizationClient()) {
        announceStartRefusal(startNotPairedSentence, {});
        finish();
        return;
    }
    armingPass_->refusedByPreMeetingCheck(
        meeting, askIfUndecided,
        [self, meeting, disclosureTextVersion, decidedAt, askIfUndecided, finish](bool refused) {
            // The answer comes by callback, so the model may have gone in the meantime.
            if (!self || refused) {
                finish();
                return;
            }
            self->mintAndStartAfterCheck(meeting, disclosureTextVersion, decidedAt, askIfUndecided, finish);
        });
}

// The mint blocks on the server, so it runs on a worker; the rest resumes on the main thread.
void MenuBarModel::mintAndStartAfterCheck(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                          Instant decidedAt, bool askIfUndecided, Done finish) {
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, main = deps_.mainExecutor, client = stack_->authorizationClient(), meeting,
                            disclosureTextVersion, decidedAt, askIfUndecided, finish] {
        // The exception is carried to the main thread as a pointer, because the refusal sentence
        // and the notice are made there.
        std::exception_ptr failure;
        try {
            client->mint(meeting.externalId, static_cast<int>(disclosureTextVersion), askIfUndecided);
        } catch (...) {
            failure = std::current_exception();
        }
        main->post([self, meeting, disclosureTextVersion, decidedAt, failure, finish] {
            if (!self) {
                finish();
                return;
            }
            if (failure) {
                self->announceStartRefusal(RefusalSentences::forMint(failure), {});
                finish();
                return;
            }
            auto& decisions = self->consentDecisions();
            // The decision is saved only after a successful mint, and before the start, so it
            // remains even if the session then refuses. Ad-hoc meetings get no saved decision.
            if (!startIsAdhoc(meeting.externalId) && decisions.hasStore()) {
                decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::record,
                                                  meeting.attendeeSetHash, decidedAt, disclosureTextVersion));
            }
            self->startRecording(meeting);
            // Comes after startRecording, so that when the session starts at once
            // recordingMeetingId_ is set before the reservation goes, and meetingDidStart finds
            // one or the other.
            finish();
        });
    });
}

void MenuBarModel::startRecording(const RuzoviredMeeting& meeting) {
    // Checked again because the latch may have been set while the mint ran or while this start
    // waited for an earlier stop.
    if (clientTooOldLatched()) {
        setLastError(std::string(ClientTooOldCopy::blockedSentence));
        return;
    }
    // The session takes a new recording only once the last one is sealed.
    if (stops_->underWay()) {
        // The deferred call enters from the top and repeats every check; the meeting is copied
        // into it.
        afterCaptureStops([meeting](MenuBarModel& model) { model.startRecording(meeting); });
        return;
    }
    folder_->rebuildIfMoved();
    if (!recordingSession_)
        return;
    try {
        recordingSession_->start(meeting);
    } catch (const RecordingSession::StartRefusal& refusal) {
        if (refusal.kind() == RecordingSession::StartRefusal::Kind::notAuthorized) {
            announceStartRefusal("Recording was not authorized for this meeting.", {});
        } else {
            announceStartRefusal(
                busyRecordingRefusal(meeting).value_or(RefusalSentences::busyRecordingSentence(
                    std::nullopt, RefusalSentences::quotedTitle(meeting))),
                {});
        }
        return;
    } catch (const std::exception& error) {
        announceStartRefusal("Could not start recording: " + std::string(error.what()), {});
        return;
    }
    // Set only once start has returned without throwing, so a refused start leaves the field
    // alone.
    setRecordingMeetingId(meeting.externalId);
    if (const auto itemId = recordingSession_->itemId();
        itemId && stack_->authorizations() && stack_->recordingStore()) {
        // Without a usable authorization the recording also runs unbound, just as when the write
        // fails.
        if (const auto authorization = stack_->authorizations()->usableAuthorization(meeting.externalId)) {
            try {
                stack_->recordingStore()->bindAuthorization(*itemId, authorization->authorizationId,
                                                            authorization->meetingId,
                                                            authorization->attendeeSetHash);
            } catch (const std::exception&) {
                // The recording runs unbound; the upload's repair binds it later.
            }
        }
    }
    // A successful start removes whatever refusal an earlier attempt left behind.
    setLastError(std::nullopt);
    if (startIsAdhoc(meeting.externalId)) {
        setPendingClassification(nullptr);
        syncHaloClassify();
    }
}

// Returns the sentence to show when another recording is in the way, or nullopt when the start may
// go on. A session that runs without a meeting id still counts as busy, and so does an id without
// a running session.
std::optional<std::string> MenuBarModel::busyRecordingRefusal(const RuzoviredMeeting& starting) const {
    // A recording being stopped is already over for whoever starts the next one.
    if (stops_->underWay())
        return std::nullopt;
    const bool running = recordingSession_ && recordingSession_->isRunning();
    if (!running && !recordingMeetingId_)
        return std::nullopt;
    // Starting the meeting that is already recorded is not a conflict with itself.
    if (recordingMeetingId_ == starting.externalId)
        return std::nullopt;
    std::optional<std::string> runningTitle;
    // The title is known only if the last poll still lists the meeting; for an ad-hoc recording it
    // is not looked up. In both cases the sentence is built without a running title.
    if (recordingMeetingId_ && !startIsAdhoc(*recordingMeetingId_)) {
        const auto found = std::find_if(
            lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
            [this](const RuzoviredMeeting& meeting) { return meeting.externalId == *recordingMeetingId_; });
        if (found != lastPolledMeetings_.end())
            runningTitle = RefusalSentences::quotedTitle(*found);
    }
    return RefusalSentences::busyRecordingSentence(runningTitle, RefusalSentences::quotedTitle(starting));
}

// Shows one refusal in up to three places: the menu's error, the health state when it exists, and
// a notice when its hook is installed. An empty reasons list means the sentence alone explains the
// refusal.
void MenuBarModel::announceStartRefusal(const std::string& sentence,
                                        const std::vector<HealthReason>& reasons) {
    setLastError(sentence);
    if (armedHealth_)
        armedHealth_->refuseStart(reasons, pollClockNow());
    if (hookInstalledOrLogged(placeRecordingRefusedNotice, "the recording-refused notice"))
        placeRecordingRefusedNotice(sentence);
}

// Has two ways out. leave only tidies the remembered platform and is used before the reservation
// is taken; finish also releases the reservation and is used after that.
void MenuBarModel::mintAdhocAndStart(const RuzoviredMeeting& meeting, Done done) {
    const std::string id = meeting.externalId;
    QPointer<MenuBarModel> self(this);
    // On every way out the remembered call platform goes, unless this meeting now records.
    Done leave = [self, id, done = std::move(done)] {
        if (self && self->recordingMeetingId_ != id && self->haloCallPlatform &&
            self->haloCallPlatform->meetingExternalId == id) {
            self->haloCallPlatform.reset();
        }
        if (done)
            done();
    };
    if (startingMeetingId_ && *startingMeetingId_ != id) {
        leave();
        return;
    }
    // Any running recording refuses an ad-hoc start, whichever meeting it belongs to, and the open
    // consent question is withdrawn with it.
    if (recordingMeetingId_) {
        setPendingConsent(std::nullopt);
        setLastError("Already recording \u2014 stop the current recording first.");
        leave();
        return;
    }
    setStartingMeetingId(id);
    Done finish = [self, id, leave] {
        if (self)
            self->clearStartingMeetingIf(id);
        leave();
    };
    if (!stack_->adhocClient()) {
        setLastError(startNotPairedSentence);
        finish();
        return;
    }
    // The prefix "adhoc-" has six characters and the rest must parse as a Uuid. The min keeps
    // substr from throwing on a shorter id: with three characters it yields an empty string, and
    // the prefix check below rejects the id.
    const auto captureToken = Uuid::parse(id.substr(std::min<std::size_t>(id.size(), 6)));
    if (!startIsAdhoc(id) || !captureToken) {
        setLastError("Could not start recording: malformed ad-hoc id.");
        finish();
        return;
    }
    std::optional<ConferencingPlatform> platform;
    // A platform remembered for a different meeting must not end up in this one's title.
    if (haloCallPlatform && haloCallPlatform->meetingExternalId == id)
        platform = haloCallPlatform->platform;
    const std::string title = RefusalSentences::adhocMeetingTitle(meeting.startsAt.value_or(pollClockNow()),
                                                                  platform, ZoneCalendar::current());
    deps_.background->post([self, main = deps_.mainExecutor, background = deps_.background,
                            client = stack_->adhocClient(), meeting, token = *captureToken, title, finish] {
        std::exception_ptr failure;
        try {
            client->mint(token, title);
        } catch (...) {
            failure = std::current_exception();
        }
        main->post([self, background, client, meeting, failure, finish] {
            if (!self) {
                finish();
                return;
            }
            if (failure) {
                self->announceStartRefusal(RefusalSentences::forAdhocAnchor(failure), {});
                // The creation may have gone through although the answer was lost, so an abort is
                // sent. It runs on its own, and finish does not wait for it.
                if (startMayHaveReachedServer(failure)) {
                    background->post([client, id = meeting.externalId] {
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
            // The reservation is still held and has the same id, so mintAndStart accepts it. It
            // releases the reservation itself before running this callback; the second release in
            // finish then finds nothing of this meeting's to clear.
            self->mintAndStart(meeting, currentDisclosureTextVersion, self->deps_.now(), true,
                               [self, id = meeting.externalId, finish] {
                                   // If the meeting is recording it must stay on the server, and
                                   // without a model its state can no longer be judged, so neither
                                   // case retires it.
                                   if (!self || self->recordingMeetingId_ == id) {
                                       finish();
                                       return;
                                   }
                                   self->retireUnstartedAdhoc(id, finish);
                               });
        });
    });
}

// The server meeting exists but nothing records it: abort it, or end it when the abort fails.
void MenuBarModel::retireUnstartedAdhoc(const std::string& externalId, Done finish) {
    // Captures no model, so the clean-up goes on if the model is destroyed. close is tried only
    // after abort has thrown.
    deps_.background->post([main = deps_.mainExecutor, client = stack_->adhocClient(), externalId, finish] {
        if (client) {
            try {
                client->abort(externalId);
            } catch (const std::exception&) {
                try {
                    client->close(externalId, std::nullopt, true);
                } catch (const std::exception&) {
                    // Its outcome is not followed.
                }
            }
        }
        // Posted on every path, also without a client or after both calls failed, since the
        // caller's completion depends on it.
        main->post(finish);
    });
}

bool MenuBarModel::clientTooOldLatched() const {
    // Either the model's own flag or the hook is enough; a hook that is not installed counts as
    // not latched.
    return clientTooOldLatched_ || (deps_.clientTooOld && deps_.clientTooOld());
}

}  // namespace ruzovired
