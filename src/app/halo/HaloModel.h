#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QtCore/QMetaObject>

#include "auth/RuzoviredOrg.h"
#include "capture/CaptureStopReason.h"
#include "halo/HaloSurface.h"
#include "health/HealthReason.h"
#include "health/PanelState.h"
#include "meetings/feed/Whisper.h"
#include "settings/AutoStopOutcome.h"
#include "settings/RecordingAutoStop.h"
#include "settings/RuzoviredSettings.h"
#include "settings/SettingsPane.h"
#include "support/Url.h"
#include "support/Uuid.h"

class QObject;

namespace ruzovired {

class ClassifyCard;
class HaloLiveValues;

// What the central model offers the Halo panel: its surface, its live recording values, the hooks
// the panel installs, the actions the cards' buttons call and the few properties they read or set.
// The model implements it; everything here is called on the main thread and returns at once
// (actions that reach the network start their own jobs).
class HaloModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using SurfaceObserver = std::function<void(const std::optional<HaloSurface>&)>;

    virtual ~HaloModel() = default;

    // The surface and its changes.
    virtual std::optional<HaloSurface> haloSurface() const = 0;
    // Calls the observer with the current surface at once, then after every assignment, until the
    // context object is destroyed or the connection is broken.
    virtual QMetaObject::Connection observeHaloSurface(QObject* context, SurfaceObserver observer) = 0;
    virtual HaloLiveValues& haloLive() = 0;
    virtual bool haloPauseEnabled() const = 0;
    virtual PanelState panel() const = 0;

    // Hooks: each replaces the previous one; an empty function removes it.
    virtual void setMayShowStuckCard(std::function<bool(const Uuid& recordingId, Instant now)> hook) = 0;
    virtual void setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) = 0;
    virtual void setShowHaloStopCard(std::function<void()> hook) = 0;
    virtual void setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) = 0;
    virtual void setOnAutoStopSettled(
        std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) = 0;

    // Properties.
    virtual void setSettingsPane(SettingsPane pane) = 0;
    // Calls the settings-window opener when one is set and answers what it answered; otherwise
    // presents the settings window on the model's pane and answers true.
    virtual bool presentSettingsWindow() = 0;
    // The workspace server's base URL; none without an environment.
    virtual std::optional<Url> apiBaseURL() const = 0;
    virtual void openURL(const Url& url) = 0;
    // The external id of the model's next meeting, if there is one.
    virtual std::optional<std::string> nextMeetingExternalId() const = 0;
    // Pauses the running session; nothing without one.
    virtual void pauseRecordingSession() = 0;

    // The pending classification card.
    virtual bool pendingClassificationCanSave() const = 0;
    virtual void clearPendingClassification() = 0;
    // On the pending card, when there is one.
    virtual void setPendingDiscardConfirmShown(bool shown) = 0;
    virtual bool classifyDiscardConfirmShown(const ClassifyCard& card) const = 0;
    virtual bool classifyIsUntouched(const ClassifyCard& card) const = 0;
    // Calls the observer after every change of the card, until the context object is destroyed or
    // the connection is broken.
    virtual QMetaObject::Connection observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                        std::function<void()> observer) = 0;

    // Actions of the meeting card, consent, calls and the checklist.
    virtual void answerHaloNudge() = 0;
    virtual void skipNextMeeting() = 0;
    virtual void joinFromHaloNudge() = 0;
    virtual void recordFromHaloNudge() = 0;
    virtual void dismissHaloMeetingCard() = 0;
    virtual void dismissHaloNudge() = 0;
    virtual void openHaloChecklist() = 0;
    virtual void closeHaloChecklist() = 0;
    virtual void markHaloItemDone(const Whisper::Ref& ref) = 0;
    virtual void snoozeHaloItem(const Whisper::Ref& ref, Instant now) = 0;
    virtual void recordFromHaloConsent(Instant now) = 0;
    virtual void skipFromHaloConsent() = 0;
    virtual void closeHaloConsentGate() = 0;
    virtual void openHaloCallConsent(Instant now) = 0;
    virtual void recordFromHaloCallConsent() = 0;
    virtual void dismissHaloCall() = 0;

    // Recording, notes and the other cards.
    virtual void stopRecording(CaptureStopReason reason) = 0;
    virtual void stopAndDiscardRecording() = 0;
    virtual void showHaloAutoStopNote(const RecordingAutoStop& stop) = 0;
    virtual void endHaloAutoStopNote(bool kept) = 0;
    virtual bool undoAutoStopFromHalo() = 0;
    virtual void dismissHaloStuckCard() = 0;
    virtual void retryStuckUploadFromHalo(const Uuid& recordingId) = 0;
    virtual void dismissHaloUpdatedNote() = 0;
    virtual void saveClassification() = 0;
    virtual void confirmDiscardClassification() = 0;
    virtual void syncHaloClassify() = 0;
    virtual void closeHaloSignIn() = 0;
    virtual void finishOnboarding() = 0;
    // Asks for the call-audio permission; when it is not granted, opens its settings page.
    virtual void grantSystemAudio() = 0;
    virtual void openPermissionSettingsFromHalo(HealthReason reason) = 0;

    // The sign-in card and the onboarding.
    virtual void beginSignInFromHalo() = 0;
    virtual void reopenSignInFromHalo() = 0;
    virtual void cancelSignInFromHalo() = 0;
    // The status menu, asked for from the Halo's idle mark.
    virtual void openMenuFromHalo() = 0;
    // The link the browser ended on, as the user pasted it on the card.
    virtual void finishSignInFromHalo(const std::string& pastedLink) = 0;
    virtual void selectOrgFromHalo(const RuzoviredOrg& org) = 0;
    // Signs this computer out, which clears what an unfinished sign-in left behind.
    virtual void startOverFromHalo() = 0;
    virtual void quitFromHalo() = 0;
    // The onboarding's own sign-in button: begins the sign-in as one the user asked for.
    virtual void beginSignInFromOnboarding() = 0;
    // Moves the welcome step on to the sign-in step; nothing at any other step.
    virtual void onboardingGetStarted() = 0;
    virtual void onboardingContinue() = 0;
    virtual void grantMicrophoneFromHalo() = 0;
    virtual void grantNotificationsFromHalo() = 0;
};

}  // namespace ruzovired
