/*
 * Carries out the menu's general commands, from opening addresses and signing in to retrying
 * uploads and hiding a meeting. A hook or service that may be absent is tested first, and its
 * absence ends in a log line or an error message instead of a call. Blocking work is posted to the
 * background executor with copies of what it needs. The outcome of hiding comes back through the
 * main executor, where a QPointer tells whether the model still exists.
 */
#include <QPointer>

#include "meetings/hidden/MeetingHideError.h"
#include "meetings/hidden/MeetingHiding.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/library/RecordedMeetings.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "updates/SoftwareUpdating.h"

namespace ruzovired {
namespace {

const SystemLog& menuHandlersLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view couldNotHideMeeting = "Couldn\u2019t hide that meeting.";

// The server does not know the meeting: it is already gone, which is what hiding wanted.
bool meetingAlreadyGone(const MeetingHideError& error) {
    // A general server error counts as gone only with status 404; the same kind with status 500 is
    // a real failure.
    return error.kind() == MeetingHideErrorKind::meetingNotFound ||
           (error.kind() == MeetingHideErrorKind::server && error.status() == 404);
}

}  // namespace

void MenuBarModel::openURL(const std::string& url) const {
    deps_.openURL(url);
}

void MenuBarModel::terminate() const {
    deps_.terminate();
}

void MenuBarModel::reopenHaloSignInCard() {
    // Both flags are set before syncHaloSignIn() runs, so the sync already finds a sign-in that
    // was attempted and is not closed by the user.
    haloSignInAttempted_ = true;
    haloSignInClosedByUser = false;
    deps_.flows->syncHaloSignIn();
}

void MenuBarModel::placeRefusedPressNoticeFromMenu(const std::string& title, const std::string& sentence) {
    if (!placeRefusedPressNotice) {
        menuHandlersLog().notice("halo menu: no press notice before the notices start \u2014 " + title);
        return;
    }
    placeRefusedPressNotice(title, sentence);
}

void MenuBarModel::checkForUpdatesFromMenu() {
    // The provider may be unset or may itself return null; both cases are logged and start
    // nothing.
    const auto updater = deps_.updater ? deps_.updater() : nullptr;
    if (!updater) {
        menuHandlersLog().notice("halo menu: no updater runs; the update check was not started");
        return;
    }
    updater->checkForUpdates();
}

void MenuBarModel::showHaloStopCard() {
    if (!haloShowStopCard_) {
        menuHandlersLog().notice("halo: no stop card without the Halo");
        return;
    }
    haloShowStopCard_();
}

void MenuBarModel::retryFailedUploadsFromHaloMenu() {
    QPointer<MenuBarModel> self(this);
    // The callback may run after the model is gone, hence the QPointer. The recordings are
    // refreshed even when nothing was refused. With three refusals the log gives the count 3,
    // while the user sees just the first one and the meetings pane.
    const auto run = uploadRetry_->retryEveryFailed([self](std::vector<std::string> refusals) {
        if (!self)
            return;
        self->recordedMeetings().refresh();
        if (refusals.empty())
            return;
        menuHandlersLog().notice("retry uploads: " + std::to_string(refusals.size()) + " refused");
        self->setLastError(refusals.front());
        self->openSettingsPane(SettingsPane::meetings);
    });
    // An unreadable library is reported by the return value, apart from the refusals the callback
    // receives, so it needs its own way to the settings pane.
    if (run == UploadRetry::EveryRun::libraryUnreadable) {
        menuHandlersLog().error("retry uploads: the recording library could not be read");
        openSettingsPane(SettingsPane::meetings);
    }
}

// The server call blocks, so it runs on a worker; its outcome lands on the main thread.
void MenuBarModel::hideMeetingFromHaloMenu(const std::string& meetingExternalId) {
    // The shared pointer is copied into the task, so the client lives until the worker is done
    // with it even if the model lets go of its own.
    const std::shared_ptr<const MeetingHiding> client = meetingHideClient_;
    if (!client) {
        setLastError(std::string(couldNotHideMeeting));
        return;
    }
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, main = deps_.mainExecutor, client, meetingExternalId] {
        // Stays false unless the hide went through or the server no longer knows the meeting. The
        // handlers below log and go on, so that the outcome still reaches the main thread.
        bool gone = false;
        try {
            client->hide(meetingExternalId, {});
            gone = true;
        } catch (const MeetingHideError& error) {
            gone = meetingAlreadyGone(error);
            if (!gone)
                menuHandlersLog().notice("hide from menu failed: " + std::string(error.what()));
        } catch (const std::exception& error) {
            menuHandlersLog().notice("hide from menu failed: " + std::string(error.what()));
        }
        main->post([self, gone] {
            // Tested on the main thread rather than on the worker, where the model could go away
            // between the test and the use.
            if (!self)
                return;
            // No row is removed here; the immediate poll is what brings the changed list.
            if (gone)
                self->requestImmediatePoll();
            else
                self->setLastError(std::string(couldNotHideMeeting));
        });
    });
}

// The notice waits on the notification server, so it is placed on a worker.
void MenuBarModel::announceTranscriptRevoked(const RevocationSyncLoop::Notice& notice) {
    if (!notices().placeRevocationNotice) {
        menuHandlersLog().notice("revocation: a transcript was deleted before the notices started");
        return;
    }
    // The hook and the notice are copied into the task, so the worker reads nothing from the
    // model.
    deps_.background->post([place = notices().placeRevocationNotice, notice] { place(notice); });
}

}  // namespace ruzovired
