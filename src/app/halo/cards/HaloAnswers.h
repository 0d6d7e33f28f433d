#pragma once

#include <functional>
#include <string>

#include <QtCore/QPointF>

#include "auth/RuzoviredOrg.h"
#include "meetings/feed/Whisper.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

// The callbacks a card's controls call, built by the controller for each show from the value the
// card shows. A callback the card does not offer stays empty; `call` runs one when it is set.
struct HaloAnswers {
    using Action = std::function<void()>;

    // Meeting card, call offer and the stand-alone consent card.
    Action onPrimary, onSkip, onRecordOnly, onOpenOrvik, onNotificationSettings, onDismiss, onOpenChecklist,
        onOpenInOrvik, onLayoutChange, onConsentRecord, onConsentSkip;
    // Checklist.
    std::function<void(const Whisper::Ref&)> onTick, onSnooze;
    std::function<void(const std::string&)> onOpenLink;
    Action onDone;
    // Stuck upload.
    Action onRetry, onOpenMeetings, onLater;
    // Stop card and pill.
    Action onWriteUp, onKeepRecording, onDiscardRequested, onDiscardConfirmed, onDiscardDeclined, onPause,
        onStop;
    std::function<void(bool inside)> onHoverChange;
    // Screen points of a drag of the pill or the stop card.
    std::function<void(QPointF)> onDragChanged, onDragEnded;
    // Classify card.
    Action onSave, onKeepAsAdhoc, onDiscardRequest, onDiscardCancel, onDiscardConfirm;
    // Auto-stop note and update note.
    Action onUndo;
    std::function<void(bool inside)> onUpdatedHover;
    std::function<double()> updatedRemaining;
    // The idle mark.
    Action onOpenMenu;
    // Sign-in card and onboarding.
    Action onSignIn, onReopenSignIn, onCancelSignIn, onStartOver, onQuit;
    std::function<void(const RuzoviredOrg&)> onPickOrg;
    std::function<void(const std::string& link)> onCopySignInLink;
    Action onPasteSignInLink;
    Action onOnboardingSignIn, onGetStarted, onContinue, onSetUpLater, onAllowMicrophone, onAllowCallAudio,
        onOpenCallAudioSettings, onAllowNotifications;

    static void call(const Action& action) {
        if (hookInstalledOrLogged(action, "a Halo card's answer")) {
            action();
        }
    }
};

}  // namespace ruzovired
