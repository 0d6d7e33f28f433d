#pragma once

#include <functional>
#include <string>

#include "menubar/HaloMenuStatus.h"
#include "settings/SettingsPane.h"

namespace ruzovired {

// Everything the status menu and the record-now chord can ask for: one closure per row, status
// action or meeting entry. Built afresh each time the menu opens; fired on the main thread.
struct HaloMenuActions {
    using Action = std::function<void()>;
    using MeetingAction = std::function<void(const std::string& meetingExternalId)>;

    Action onOpenOrvik;
    Action onOpenMeetings;
    Action onRecordNow;
    Action onOpenSettings;
    Action onCheckForUpdates;
    Action onSignOut;
    Action onQuit;
    Action onRecordMeeting;
    Action onAnswerConsentGate;
    Action onSkipMeeting;
    Action onUnskipMeeting;
    Action onStopRecording;
    Action onOpenSystemSettings;
    Action onSignIn;
    Action onSignInAgain;
    Action onFinishSigningIn;
    Action onReopenSignIn;
    Action onCancelSignIn;
    Action onStartOver;
    Action onRetryUploads;
    Action onDismissError;
    MeetingAction onRecordChosenMeeting;
    std::function<void(SettingsPane)> onOpenSettingsPane;
    MeetingAction onUnskipChosenMeeting;
    MeetingAction onHideChosenMeeting;
    Action onCardPrimary;
    Action onRecordWithoutJoining;
    Action onShowCardAgain;
    Action onUndoAutoStop;

    // Runs the one closure of a status action; `openNotificationSettings` opens the notifications
    // pane. An empty closure does nothing but log.
    void perform(HaloMenuStatus::Action action) const;
    // Runs the one closure of a fixed row.
    void perform(HaloMenuStatus::Row row) const;
};

}  // namespace ruzovired
