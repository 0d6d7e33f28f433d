#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <variant>

#include "diagnostics/LogEvent.h"
#include "halo/HaloSignIn.h"
#include "halo/onboarding/HaloOnboarding.h"
#include "halo/surface/HaloAutoStopNote.h"
#include "halo/surface/HaloCallConsent.h"
#include "halo/surface/HaloCallOffer.h"
#include "halo/surface/HaloChecklist.h"
#include "halo/surface/HaloClassify.h"
#include "halo/surface/HaloConsent.h"
#include "halo/surface/HaloCountdown.h"
#include "halo/surface/HaloNudge.h"
#include "halo/surface/HaloPermissionPrompt.h"
#include "halo/surface/HaloRecording.h"
#include "halo/surface/HaloStuckRecording.h"
#include "halo/surface/HaloUpdatedNote.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the floating panel shows: one case with its payload. A plain value; two surfaces are equal
// when they are the same case with equal payloads (a classify surface by its card's identity), so a
// countdown never equals the consent it wraps. The derived questions are pure functions of the
// value. Built and read on the main thread, copied freely.
class HaloSurface {
  public:
    // In the order of the logged kinds.
    using Payload = std::variant<HaloNudge, HaloConsent, HaloCountdown, HaloRecording, HaloCallOffer,
                                 HaloCallConsent, HaloStuckRecording, HaloPermissionPrompt, HaloChecklist,
                                 HaloClassify, HaloSignIn, HaloUpdatedNote, HaloOnboarding, HaloAutoStopNote>;
    using Kind = LogEvent::HaloSurfaceKind;

    // Whether the model's recomputation may replace the surface, and for what.
    class PollAuthority {
      public:
        enum class Case {
            meetingQuestion,
            adhocCall,
            recomputable,
            sessionRunning,
            namingRecording,
            consentGate,
            signingIn
        };

        static PollAuthority meetingQuestion(std::string meetingExternalId);
        static PollAuthority adhocCall(const Uuid& callId);
        static PollAuthority of(Case plain) { return PollAuthority(plain); }

        Case kind() const { return case_; }
        // The meeting of a meeting question; empty in every other case.
        const std::string& meetingExternalId() const { return meetingExternalId_; }
        // The call of an unplanned-call question; none in every other case.
        const std::optional<Uuid>& callId() const { return callId_; }

        bool operator==(const PollAuthority&) const = default;

      private:
        explicit PollAuthority(Case kind) : case_(kind) {}

        Case case_;
        std::string meetingExternalId_;
        std::optional<Uuid> callId_;
    };

    template <class T>
    requires std::constructible_from<Payload, T> HaloSurface(T payload)
        : payload_(std::move(payload)) {}  // NOLINT: every payload is a surface

    const Payload& payload() const { return payload_; }
    // The payload of that case; null for any other case.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&payload_);
    }

    Kind logKind() const { return static_cast<Kind>(payload_.index()); }
    PollAuthority pollAuthority() const;
    bool yieldsToUnplannedCall() const;
    std::optional<Uuid> unplannedCallId() const;
    std::optional<std::string> meetingExternalId() const;
    // Shown in the screen's corner rather than at the user's place.
    bool isCornerCard() const;

    // The reason logged for a newly shown kind when its assignment named none.
    static LogEvent::HaloSurfaceReason defaultReason(Kind kind);
    // Whether the consent gate or the sign-in card may take the slot from what shows.
    static bool consentGateMayReplace(const std::optional<HaloSurface>& shown);
    // Whether a refusal note of the menu's record actions may take the slot: as the consent gate,
    // except that it never replaces the consent gate itself.
    static bool refusalMayTakeSlot(const std::optional<HaloSurface>& shown);

    bool operator==(const HaloSurface&) const = default;

  private:
    Payload payload_;
};

}  // namespace ruzovired
