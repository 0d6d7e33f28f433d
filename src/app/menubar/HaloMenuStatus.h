#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/permissions/SettingsLauncher.h"
#include "halo/HaloSignIn.h"
#include "health/HealthReason.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "model/MenuBarState.h"
#include "support/RawValue.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

// The status menu's status block: a dot, a headline, detail lines, an optional clock, boxed notes,
// the actions that fit the moment and the fixed rows the menu shows. `make` computes it from one
// snapshot of the model (`Inputs`) taken each time the menu opens. Plain values compared memberwise;
// `make` is pure, never fails and may run on any thread.
struct HaloMenuStatus {
    using Instant = std::chrono::system_clock::time_point;

    enum class Dot { quiet, accent, ok, warn, risk };
    enum class Tone { plain, warn, risk };
    struct Line {
        std::string text;
        Tone tone = Tone::plain;
        bool operator==(const Line&) const = default;
    };

    // What a status block can offer; each reaches one closure of the menu's actions.
    enum class Action {
        recordMeeting,
        answerConsentGate,
        skipMeeting,
        unskipMeeting,
        stopRecording,
        openSystemSettings,
        signIn,
        signInAgain,
        finishSigningIn,
        reopenSignIn,
        cancelSignIn,
        startOver,
        retryUploads,
        dismissError,
        openNotificationSettings,
        cardPrimary,
        recordWithoutJoining,
        showCardAgain,
        undoAutoStop,
    };
    // The fixed rows of the menu, in their default order; the raw value is the row's item key.
    enum class Row { openOrvik, meetings, recordNow, settings, checkForUpdates, signOut, quit };

    // The desktop's settings that fix a reason; nothing: none is installed.
    struct SettingsPages {
        std::optional<SettingsLauncher> sound;
        std::optional<SettingsLauncher> notifications;
        bool operator==(const SettingsPages&) const = default;
    };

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
        SettingsPages settingsPages;
        bool operator==(const Inputs&) const = default;
    };

    Dot dot = Dot::quiet;
    std::string headline;
    std::vector<Line> lines;
    std::optional<std::string> recordingTitle;
    std::optional<Instant> clockStartedAt;
    bool clockTicks = false;
    bool showsStandingDisclosure = false;
    std::optional<std::string> claim;
    std::vector<Action> actions;
    std::map<Action, std::string> actionTitles;
    bool showsIdentity = true;
    std::vector<Row> rows;
    std::set<Row> disabledRows;
    bool operator==(const HaloMenuStatus&) const = default;

    static HaloMenuStatus make(const Inputs& inputs);
    // The settings that fix a reason: the sound settings for the microphone and call audio, the
    // notification settings for notices; nothing for any other reason.
    static std::optional<SettingsLauncher> settingsURL(HealthReason reason, const SettingsPages& pages);
    // An action's title when the block gives it none.
    static std::string title(Action action);
    static std::string title(Row row);
    static const std::vector<Row>& allRows();

    // The pending stop's sentence: "<app> call ended" for a named call application, else
    // "Meeting ended".
    static std::string autoStopReason(const std::optional<std::string>& callAppName);
    // Whole seconds from `now` to the deadline, rounded up, never below 0.
    static int autoStopSecondsLeft(Instant deadline, Instant now);
};

template <>
struct RawValues<HaloMenuStatus::Action> {
    using A = HaloMenuStatus::Action;
    static constexpr std::array<std::pair<A, std::string_view>, 19> entries{{
        {A::recordMeeting, "recordMeeting"},
        {A::answerConsentGate, "answerConsentGate"},
        {A::skipMeeting, "skipMeeting"},
        {A::unskipMeeting, "unskipMeeting"},
        {A::stopRecording, "stopRecording"},
        {A::openSystemSettings, "openSystemSettings"},
        {A::signIn, "signIn"},
        {A::signInAgain, "signInAgain"},
        {A::finishSigningIn, "finishSigningIn"},
        {A::reopenSignIn, "reopenSignIn"},
        {A::cancelSignIn, "cancelSignIn"},
        {A::startOver, "startOver"},
        {A::retryUploads, "retryUploads"},
        {A::dismissError, "dismissError"},
        {A::openNotificationSettings, "openNotificationSettings"},
        {A::cardPrimary, "cardPrimary"},
        {A::recordWithoutJoining, "recordWithoutJoining"},
        {A::showCardAgain, "showCardAgain"},
        {A::undoAutoStop, "undoAutoStop"},
    }};
};

template <>
struct RawValues<HaloMenuStatus::Row> {
    using R = HaloMenuStatus::Row;
    static constexpr std::array<std::pair<R, std::string_view>, 7> entries{{
        {R::openOrvik, "openOrvik"},
        {R::meetings, "meetings"},
        {R::recordNow, "recordNow"},
        {R::settings, "settings"},
        {R::checkForUpdates, "checkForUpdates"},
        {R::signOut, "signOut"},
        {R::quit, "quit"},
    }};
};

}  // namespace ruzovired
