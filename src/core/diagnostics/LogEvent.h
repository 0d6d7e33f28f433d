/*
 * Defines what can be logged as a closed set of payload structs held in one variant, so an event
 * has a fixed shape and its details are enums, flags, counts and ids rather than free text.
 * Callers use the static factories or let a payload convert implicitly; kind(), fields() and
 * line() then read the payload back out as text. The event holds no time, which is given when the
 * line is made. The log texts of the nested enums follow the class as RawValues specializations.
 * Enum, text table and payload have to change together.
 */
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "capture/CaptureStopReason.h"
#include "capture/permissions/AudioCaptureAuthorization.h"
#include "health/HealthReason.h"
#include "meetings/calls/CallSource.h"
#include "storage/RecordingsFolder.h"
#include "support/RawValue.h"
#include "support/Uuid.h"
#include "upload/UploadLadder.h"
#include "upload/UploadPhase.h"

namespace ruzovired {

// One typed diagnostic event of the closed vocabulary every subsystem records. It renders as one
// line: a timestamp, the kind and ordered key=value pairs whose values all come from closed sets,
// decimal counts or identifiers, so every line can be read back by machine.
class LogEvent {
  public:
    // These enumerators reach the log through the RawValues tables after the class, so renaming
    // one leaves the log text as it is unless the string in its entry changes too.
    enum class CaptureStopOutcome { saved, finalizeFailed };
    enum class DeviceKind { input, output };
    enum class HealthStateName { idle, armed, recording, paused, problem };
    enum class AuthRefreshFailureKind {
        rejected,
        unreachable,
        serverUnavailable,
        responseLostWindowClosed,
        responseLostRetryExhausted,
        persistenceFailed,
        malformedResponse,
        other,
    };
    // Succeeded, or failed with a kind.
    class AuthRefreshOutcome {
      public:
        // The constructor is private, so outcomes are made by these two functions, and a failure
        // cannot be built without a kind.
        static AuthRefreshOutcome succeeded() { return AuthRefreshOutcome(std::nullopt); }
        static AuthRefreshOutcome failed(AuthRefreshFailureKind kind) { return AuthRefreshOutcome(kind); }
        // Success is the absence of a kind, so there is no separate flag that could disagree with
        // failureKind().
        bool isSucceeded() const { return !failureKind_.has_value(); }
        // The kind of a failure; nothing on success.
        std::optional<AuthRefreshFailureKind> failureKind() const { return failureKind_; }
        friend bool operator==(const AuthRefreshOutcome&, const AuthRefreshOutcome&) = default;

      private:
        explicit AuthRefreshOutcome(std::optional<AuthRefreshFailureKind> kind) : failureKind_(kind) {}
        std::optional<AuthRefreshFailureKind> failureKind_;
    };
    enum class NoticeKind { silentThem, silentMe, bothSilent };
    enum class NoticePlacementResult { posted, failed, noPermission };
    enum class NoticeAction { stop, keep, stale };
    enum class ReconcileOutcome { moved, deferredLive, failed };
    enum class CallOfferKind { call, meeting };
    enum class CallHoldReason {
        settingOff,
        recordingRunning,
        calendarMeetingLive,
        promotedMeetingJoined,
        latch,
        notNowCoolOff,
    };
    enum class HaloSurfaceKind {
        nudge,
        consent,
        countdown,
        recording,
        callOffer,
        callConsent,
        stuck,
        permission,
        checklist,
        classify,
        signIn,
        updated,
        onboarding,
        autoStopped,
    };
    // recording and callOffer are also names in HaloSurfaceKind; the key tells them apart in the
    // line, as in "kind=recording reason=menu".
    enum class HaloSurfaceReason { poll, gate, joined, menu, chosen, card, callOffer, recording, other };

    // One payload per case.
    struct CaptureStopped {
        CaptureStopReason reason;
        CaptureStopOutcome outcome;
        friend bool operator==(const CaptureStopped&, const CaptureStopped&) = default;
    };
    struct DeviceChanged {
        DeviceKind kind;
        friend bool operator==(const DeviceChanged&, const DeviceChanged&) = default;
    };
    struct HealthChanged {
        HealthStateName from;
        HealthStateName to;
        // Written in the given order as one comma-separated value, or as "none" when empty. Order
        // counts in comparison too, so the same reasons in another order make an unequal event.
        std::vector<HealthReason> reasons;
        friend bool operator==(const HealthChanged&, const HealthChanged&) = default;
    };
    // Made by uploadPhase() and logged as "uploadPhase"; the struct's longer name keeps it apart
    // from the UploadPhase enum it holds.
    struct UploadPhaseChanged {
        UploadPhase phase;
        std::optional<UploadLadder::Failure> lastErrorKind;
        bool saved;
        friend bool operator==(const UploadPhaseChanged&, const UploadPhaseChanged&) = default;
    };
    struct AuthRefresh {
        AuthRefreshOutcome outcome;
        friend bool operator==(const AuthRefresh&, const AuthRefresh&) = default;
    };
    struct NoticePlaced {
        NoticeKind kind;
        NoticePlacementResult result;
        friend bool operator==(const NoticePlaced&, const NoticePlaced&) = default;
    };
    struct NoticeAnswered {
        NoticeKind kind;
        NoticeAction action;
        friend bool operator==(const NoticeAnswered&, const NoticeAnswered&) = default;
    };
    // Holds only why the folder was unavailable; no path is part of the event.
    struct RecordingsFolderFallback {
        RecordingsFolder::Unavailable reason;
        friend bool operator==(const RecordingsFolderFallback&, const RecordingsFolderFallback&) = default;
    };
    struct RecordingsFolderReconciled {
        ReconcileOutcome outcome;
        // Logged in decimal under its own key whatever the outcome, so a failed run can still
        // report a count.
        std::int64_t moved;
        friend bool operator==(const RecordingsFolderReconciled&,
                               const RecordingsFolderReconciled&) = default;
    };
    // callAudio has four texts, among them notDetermined and unknown, while mic is a plain yes or
    // no, so "mic=no" gives no further cause.
    struct Permissions {
        AudioCaptureAuthorization callAudio;
        bool mic;
        friend bool operator==(const Permissions&, const Permissions&) = default;
    };
    // Holds callId so that a callOfferEnded line with the same id can be matched to this one.
    struct CallOffered {
        CallSource source;
        Uuid callId;
        CallOfferKind offeredAs;
        friend bool operator==(const CallOffered&, const CallOffered&) = default;
    };
    struct CallHeldBack {
        CallHoldReason reason;
        friend bool operator==(const CallHeldBack&, const CallHeldBack&) = default;
    };
    // The id is the only detail; the source and the offer kind have to be looked up on the
    // callOffered line with the same id.
    struct CallOfferEnded {
        Uuid callId;
        friend bool operator==(const CallOfferEnded&, const CallOfferEnded&) = default;
    };
    struct HaloSurfaceShown {
        HaloSurfaceKind kind;
        HaloSurfaceReason reason;
        friend bool operator==(const HaloSurfaceShown&, const HaloSurfaceShown&) = default;
    };
    // Empty, yet needed as a type of its own, since the variant tells events apart by type. Two of
    // them compare equal.
    struct CaptureStarted {
        friend bool operator==(const CaptureStarted&, const CaptureStarted&) = default;
    };

    using Payload = std::variant<CaptureStopped, DeviceChanged, HealthChanged, UploadPhaseChanged,
                                 AuthRefresh, NoticePlaced, NoticeAnswered, RecordingsFolderFallback,
                                 RecordingsFolderReconciled, Permissions, CallOffered, CallHeldBack,
                                 CallOfferEnded, HaloSurfaceShown, CaptureStarted>;

    using Field = std::pair<std::string_view, std::string>;

    // Builds the event of one payload; each payload converts implicitly.
    template <class T>
    requires std::is_constructible_v<Payload, T&&> LogEvent(T&& payload)
        : payload_(std::forward<T>(payload)) {}  // NOLINT(google-explicit-constructor)

    // The factories are named shortcuts for building a payload and converting it; the result
    // equals an event made from the payload struct directly.
    static LogEvent captureStopped(CaptureStopReason reason, CaptureStopOutcome outcome);
    static LogEvent deviceChanged(DeviceKind kind);
    static LogEvent healthChanged(HealthStateName from, HealthStateName to,
                                  std::vector<HealthReason> reasons);
    static LogEvent uploadPhase(UploadPhase phase, std::optional<UploadLadder::Failure> lastErrorKind,
                                bool saved);
    static LogEvent authRefresh(AuthRefreshOutcome outcome);
    static LogEvent noticePlaced(NoticeKind kind, NoticePlacementResult result);
    static LogEvent noticeAnswered(NoticeKind kind, NoticeAction action);
    static LogEvent recordingsFolderFallback(RecordingsFolder::Unavailable reason);
    static LogEvent recordingsFolderReconciled(ReconcileOutcome outcome, std::int64_t moved);
    static LogEvent permissions(AudioCaptureAuthorization callAudio, bool mic);
    static LogEvent callOffered(CallSource source, Uuid callId, CallOfferKind offeredAs);
    static LogEvent callHeldBack(CallHoldReason reason);
    static LogEvent callOfferEnded(Uuid callId);
    static LogEvent haloSurfaceShown(HaloSurfaceKind kind, HaloSurfaceReason reason);
    static LogEvent captureStarted();

    // Gives a reference into this event, so it must not be used after the event is gone. It lets
    // code test for a payload type without parsing text.
    const Payload& payload() const { return payload_; }

    // The kind text, such as "healthChanged".
    std::string_view kind() const;
    // The key=value pairs in the order they are written.
    std::vector<Field> fields() const;
    // The whole line without a line end: timestamp, kind and fields joined by single spaces.
    std::string line(std::chrono::system_clock::time_point at) const;

    // Compares payload type and contents. No time takes part, so the same thing recorded twice
    // gives equal events.
    friend bool operator==(const LogEvent&, const LogEvent&) = default;

  private:
    // The position of the held alternative picks the kind text, so reordering Payload means
    // reordering the kind table in the same way. LogEvent has no default constructor, so an event
    // has a payload from the start.
    Payload payload_;
};

// The specializations stand after the class because they name its nested enums, which have to be
// declared first.
template <>
struct RawValues<LogEvent::CaptureStopOutcome> {
    using E = LogEvent::CaptureStopOutcome;
    // std::to_array takes the length from the list, so adding an entry needs no size to be
    // updated.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::saved, "saved"},
        {E::finalizeFailed, "finalizeFailed"},
    });
};

template <>
struct RawValues<LogEvent::DeviceKind> {
    using E = LogEvent::DeviceKind;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::input, "input"},
        {E::output, "output"},
    });
};

template <>
struct RawValues<LogEvent::HealthStateName> {
    using E = LogEvent::HealthStateName;
    // Both ends of a healthChanged event take their text here, as in "from=armed to=recording".
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::idle, "idle"},
        {E::armed, "armed"},
        {E::recording, "recording"},
        {E::paused, "paused"},
        {E::problem, "problem"},
    });
};

template <>
struct RawValues<LogEvent::AuthRefreshFailureKind> {
    using E = LogEvent::AuthRefreshFailureKind;
    // The array length follows the entries, not the enum, so a new failure kind needs its entry
    // added by hand.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::rejected, "rejected"},
        {E::unreachable, "unreachable"},
        {E::serverUnavailable, "serverUnavailable"},
        {E::responseLostWindowClosed, "responseLostWindowClosed"},
        {E::responseLostRetryExhausted, "responseLostRetryExhausted"},
        {E::persistenceFailed, "persistenceFailed"},
        {E::malformedResponse, "malformedResponse"},
        {E::other, "other"},
    });
};

template <>
struct RawValues<LogEvent::NoticeKind> {
    using E = LogEvent::NoticeKind;
    // Used by two events, noticePlaced and noticeAnswered, so a change of text here shows in both.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::silentThem, "silentThem"},
        {E::silentMe, "silentMe"},
        {E::bothSilent, "bothSilent"},
    });
};

template <>
struct RawValues<LogEvent::NoticePlacementResult> {
    using E = LogEvent::NoticePlacementResult;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::posted, "posted"},
        {E::failed, "failed"},
        {E::noPermission, "noPermission"},
    });
};

template <>
struct RawValues<LogEvent::NoticeAction> {
    using E = LogEvent::NoticeAction;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::stop, "stop"},
        {E::keep, "keep"},
        {E::stale, "stale"},
    });
};

template <>
struct RawValues<LogEvent::ReconcileOutcome> {
    using E = LogEvent::ReconcileOutcome;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::moved, "moved"},
        {E::deferredLive, "deferredLive"},
        {E::failed, "failed"},
    });
};

template <>
struct RawValues<LogEvent::CallOfferKind> {
    using E = LogEvent::CallOfferKind;
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::call, "call"},
        {E::meeting, "meeting"},
    });
};

template <>
struct RawValues<LogEvent::CallHoldReason> {
    using E = LogEvent::CallHoldReason;
    // Written under "reason", a key that other events fill from different sets, so "reason=latch"
    // has meaning only together with callHeldBack.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::settingOff, "settingOff"},
        {E::recordingRunning, "recordingRunning"},
        {E::calendarMeetingLive, "calendarMeetingLive"},
        {E::promotedMeetingJoined, "promotedMeetingJoined"},
        {E::latch, "latch"},
        {E::notNowCoolOff, "notNowCoolOff"},
    });
};

template <>
struct RawValues<LogEvent::HaloSurfaceKind> {
    using E = LogEvent::HaloSurfaceKind;
    // The entries keep the order of the fourteen enumerators, which makes a gap easy to spot when
    // either list grows.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::nudge, "nudge"},
        {E::consent, "consent"},
        {E::countdown, "countdown"},
        {E::recording, "recording"},
        {E::callOffer, "callOffer"},
        {E::callConsent, "callConsent"},
        {E::stuck, "stuck"},
        {E::permission, "permission"},
        {E::checklist, "checklist"},
        {E::classify, "classify"},
        {E::signIn, "signIn"},
        {E::updated, "updated"},
        {E::onboarding, "onboarding"},
        {E::autoStopped, "autoStopped"},
    });
};

template <>
struct RawValues<LogEvent::HaloSurfaceReason> {
    using E = LogEvent::HaloSurfaceReason;
    // other is an ordinary entry that the caller has to choose when none of the named reasons
    // fits.
    static constexpr auto entries = std::to_array<std::pair<E, std::string_view>>({
        {E::poll, "poll"},
        {E::gate, "gate"},
        {E::joined, "joined"},
        {E::menu, "menu"},
        {E::chosen, "chosen"},
        {E::card, "card"},
        {E::callOffer, "callOffer"},
        {E::recording, "recording"},
        {E::other, "other"},
    });
};

}  // namespace ruzovired
