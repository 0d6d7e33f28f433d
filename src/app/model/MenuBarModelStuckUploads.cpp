/*
 * Deals with recordings whose upload is stuck: it keeps at most one notice up about them and
 * carries out a retry. The announcing side compares stuckUploadRows_ with the ids already
 * announced and the row the banner names, then posts a placement or a withdrawal to the notices'
 * queue. The retry side reads the item, lets UploadRetryGate decide whether to proceed, refuse or
 * re-mint the authorization on a worker, and re-arms the item before electing it. The done
 * callback receives nullopt when the retry went through, or the sentence explaining why it did
 * not.
 */
#include <algorithm>

#include "consent/AuthorizationStore.h"
#include "model/MenuBarModel.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"
#include "upload/UploadRetryGate.h"

namespace ruzovired {
namespace {

const SystemLog& stuckLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view couldNotRetryPrefix = "Could not retry that upload: ";

}  // namespace

// At most one notice: the oldest stuck recording not yet announced, with the count of all; each
// recording is announced once per run while it stays stuck, and those the card showed count.
void MenuBarModel::announceStuckUploadIfNeeded() {
    const bool cardUp = haloSurface_ && haloSurface_->get<HaloStuckRecording>();
    // Rows shown on the card are marked as announced, so closing the card does not bring up a
    // banner for the same recordings.
    if (cardUp) {
        for (const LibraryRow& row : stuckUploadRows_)
            stuckAnnouncedIds_.insert(row.id);
    }
    // Ids that are no longer stuck are forgotten, which keeps the set small and lets a recording
    // that gets stuck again be announced again.
    std::erase_if(stuckAnnouncedIds_, [&](const Uuid& id) {
        return std::none_of(stuckUploadRows_.begin(), stuckUploadRows_.end(),
                            [&](const LibraryRow& row) { return row.id == id; });
    });
    bool bannerGone = false;
    if (stuckBannerRowId_) {
        const auto row = std::find_if(stuckUploadRows_.begin(), stuckUploadRows_.end(),
                                      [&](const LibraryRow& each) { return each.id == *stuckBannerRowId_; });
        // The end test must come first, as the iterator is dereferenced after it. A row whose
        // re-mint was refused is still in the list, yet its banner is given up.
        if (row == stuckUploadRows_.end() || row->isRemintRefused) {
            bannerGone = true;
            stuckBannerRowId_.reset();
        }
    }
    std::optional<LibraryRow> announce;
    // A banner that still stands blocks a new one. With rows A, B and C, nothing is added while
    // A's banner is up; once it is dropped, B is announced with the count 3 if A is refused but
    // still listed, or 2 if A has left.
    if (!cardUp && notifyStuck_ && !stuckBannerRowId_) {
        const auto row =
            std::find_if(stuckUploadRows_.begin(), stuckUploadRows_.end(), [&](const LibraryRow& each) {
                return !each.isRemintRefused && !stuckAnnouncedIds_.contains(each.id);
            });
        // When the hook is missing nothing is marked as announced, so a later pass considers the
        // same row again.
        if (row != stuckUploadRows_.end() &&
            hookInstalledOrLogged(notices_.placeStuckUploadNotice, "the stuck-upload notice"))
            announce = *row;
    }
    // If one banner lapses and another row is due in the same pass, only the placement is posted;
    // the withdrawal is for a lapse with no successor.
    if (announce) {
        stuckAnnouncedIds_.insert(announce->id);
        stuckBannerRowId_ = announce->id;
        const auto count = static_cast<std::int64_t>(stuckUploadRows_.size());
        placeStuckNoticeAfterSweep([place = notices_.placeStuckUploadNotice, id = announce->id,
                                    title = announce->title, count] { place(id, title, count); });
    } else if (bannerGone && hookInstalledOrLogged(notices_.withdrawStuckUploadNotice,
                                                   "withdrawing the stuck-upload notice")) {
        placeStuckNoticeAfterSweep(notices_.withdrawStuckUploadNotice);
    }
}

// Every placement and withdrawal waits for the launch sweep to have taken the last run's notice away;
// the notices' queue keeps them in the order asked.
void MenuBarModel::placeStuckNoticeAfterSweep(std::function<void()> place) {
    // The wait happens on the notices' queue, so the caller is not held up. valid() is tested
    // first because waiting on a future without shared state is undefined.
    noticeQueue().post([sweep = stuckBannerLaunchSweep_, place = std::move(place)] {
        if (sweep.valid())
            sweep.wait();
        place();
    });
}

void MenuBarModel::dismissHaloStuckCard() {
    if (haloSurface_ && haloSurface_->get<HaloStuckRecording>())
        setHaloSurface(std::nullopt);
}

void MenuBarModel::retryUpload(const Uuid& itemId, RetryDone done) {
    if (!recordingStore_ || !electionLoop_ || !authorizations_) {
        done(std::string(UploadRetryGate::signedOutRefusal));
        return;
    }
    std::optional<RecordingItem> item;
    try {
        item = recordingStore_->item(itemId);
    } catch (const std::exception& error) {
        done(std::string(couldNotRetryPrefix) + error.what());
        return;
    }
    retryAfterVerdict(itemId, *item, std::move(done));
}

// Both the usable authorization and the superseded record are looked up by the item's meeting.
// Only the remint verdict leaves the switch; the others have answered `done` or handed it on.
void MenuBarModel::retryAfterVerdict(const Uuid& itemId, const RecordingItem& item, RetryDone done) {
    const auto verdict =
        UploadRetryGate::verdict(item, authorizations_->usableAuthorization(item.meetingExternalId),
                                 authorizations_->supersededRecord(item.meetingExternalId));
    switch (verdict.kind()) {
        case UploadRetryGate::Verdict::Kind::proceed:
            rearmAndElect(itemId, item, std::move(done));
            return;
        case UploadRetryGate::Verdict::Kind::refuse:
            done(verdict.text());
            return;
        case UploadRetryGate::Verdict::Kind::refuseRevoked:
            // The refusal is stored so that it outlasts this call. If storing fails, that is
            // logged and the user gets the same sentence.
            try {
                recordingStore_->markRemintRefused(itemId, deps_.now());
            } catch (const std::exception& error) {
                stuckLog().error("retry: could not persist the revoked refusal for " + itemId.string() +
                                 " \u2014 " + error.what());
            }
            done(std::string(UploadRetryGate::remintRefusedSentence));
            return;
        case UploadRetryGate::Verdict::Kind::remint:
            break;
    }
    if (!remintAuthorization_) {
        done(std::string(UploadRetryGate::noConsentRefusal));
        return;
    }
    // The re-mint waits on the server; the re-arm afterwards uses the metadata read before it.
    QPointer<MenuBarModel> self(this);
    // For this verdict text() carries the original handed to the re-mint, not a sentence to show
    // as with refuse. Everything the worker needs is captured by value, since the caller's
    // references end with this call.
    deps_.background->post([self, main = deps_.mainExecutor, remint = remintAuthorization_, itemId, item,
                            original = verdict.text(), done = std::move(done)] {
        std::exception_ptr failure;
        std::string error;
        try {
            remint(item.meetingExternalId, original);
        } catch (const std::exception& thrown) {
            // The exception itself is kept, not just its text, because isDefinitiveRemintRefusal
            // needs it on the main executor; the text serves the log.
            failure = std::current_exception();
            error = thrown.what();
        }
        main->post([self, itemId, item, failure, error, done] {
            // With the model gone, `done` is not called at all.
            if (!self)
                return;
            if (!failure) {
                self->rearmAndElect(itemId, item, done);
                return;
            }
            // Only a definitive refusal is stored on the item. After any other failure the item is
            // left unmarked, and the user can try again.
            if (!UploadRetryGate::isDefinitiveRemintRefusal(failure)) {
                stuckLog().notice("retry: re-mint did not reach a verdict for " + itemId.string() +
                                  " \u2014 " + error);
                done(std::string(UploadRetryGate::remintUnavailableSentence));
                return;
            }
            stuckLog().notice("retry: re-mint refused for " + itemId.string() + " \u2014 " + error);
            try {
                if (self->recordingStore_)
                    self->recordingStore_->markRemintRefused(itemId, self->deps_.now());
            } catch (const std::exception& markError) {
                stuckLog().error("retry: could not persist the refusal for " + itemId.string() + " \u2014 " +
                                 markError.what());
            }
            done(std::string(UploadRetryGate::remintRefusedSentence));
        });
    });
}

// A terminal upload is re-armed as such; anything else as a parked recording. Nothing changed:
// nothing to elect.
void MenuBarModel::rearmAndElect(const Uuid& itemId, const RecordingItem& item, RetryDone done) {
    // Checked again although retryUpload did so, because the store or the loop may have gone while
    // the re-mint was waiting.
    if (!recordingStore_ || !electionLoop_) {
        done(std::string(UploadRetryGate::signedOutRefusal));
        return;
    }
    bool changed = false;
    try {
        // The presence of the upload is tested before its phase is read. An item with no upload,
        // or with one in another phase, takes the parked branch.
        changed = item.upload && item.upload->phase == UploadPhase::terminal
                      ? recordingStore_->rearmUploadForRetry(itemId)
                      : recordingStore_->rearmParkedForRetry(itemId);
    } catch (const std::exception& error) {
        done(std::string(couldNotRetryPrefix) + error.what());
        return;
    }
    if (changed)
        startElectionTask(itemId);
    // An unchanged item is also reported as success: no election starts, but the caller gets no
    // refusal.
    done(std::nullopt);
}

}  // namespace ruzovired
