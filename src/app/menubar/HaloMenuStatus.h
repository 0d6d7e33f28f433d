#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "halo/HaloSignIn.h"
#include "health/HealthReason.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "model/MenuBarState.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

// What the status menu's status block is drawn from: one snapshot of the model taken each time the
// menu opens. Plain values, compared memberwise; building them never fails.
struct HaloMenuStatus {
    using Instant = std::chrono::system_clock::time_point;

    struct MeetingLine {
        std::string id;
        std::string title;
        // The row's time label; empty when no row is known.
        std::string time;
        bool willRecord = false;
        bool isAdhoc = false;
        bool operator==(const MeetingLine&) const = default;
    };

    struct PremeetingCard {
        bool hasJoinLink = false;
        bool inCall = false;
        std::optional<ConferencingPlatform> provider;
        bool dismissed = false;
        bool operator==(const PremeetingCard&) const = default;
    };

    struct AutoStop {
        std::string reason;
        // Whole seconds until the stop is final; never negative.
        int secondsLeft = 0;
        bool operator==(const AutoStop&) const = default;
    };

    struct Inputs {
        MenuBarState state = MenuBarState::idle;
        bool isPaired = false;
        bool sessionExpired = false;
        bool sessionIsLive = false;
        bool isPaused = false;
        bool killSwitchOn = false;
        std::vector<HealthReason> reasons;
        std::optional<std::string> lastError;
        PendingUploadSummary pendingUploads;
        std::optional<int> elapsedSeconds;
        std::optional<std::string> recordingTitle;
        std::optional<MeetingLine> armedMeeting;
        std::optional<MeetingLine> nextMeeting;
        std::optional<MeetingLine> skippedMeeting;
        std::optional<MeetingLine> consentGate;
        std::optional<HaloSignIn> closedSignIn;
        bool hasResidualCredentials = false;
        bool nextShownInList = false;
        std::optional<PremeetingCard> premeetingCard;
        std::optional<AutoStop> autoStop;
        Instant now{};
        bool operator==(const Inputs&) const = default;
    };

    // The pending stop's sentence: "<app> call ended" for a named call application, else
    // "Meeting ended".
    static std::string autoStopReason(const std::optional<std::string>& callAppName);
    // Whole seconds from `now` to the deadline, rounded up, never below 0.
    static int autoStopSecondsLeft(Instant deadline, Instant now);
};

}  // namespace ruzovired
