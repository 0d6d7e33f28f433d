#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ruzovired {

struct RecordingAuthorization;
struct RecordingItem;

// What a user's Retry of a recording may do: run the upload again, refuse with a sentence, refuse
// because the recording's consent was revoked, or first have the meeting's authorization re-minted.
// Pure decisions over the recording and two answers of the authorization ledger; static members
// only, never instantiated, callable from any thread.
struct UploadRetryGate {
    UploadRetryGate() = delete;

    // The gate's answer.
    class Verdict {
      public:
        enum class Kind {
            remint,         // re-mint the authorization named, as a re-assertion, before uploading
            refuse,         // show the sentence; change nothing
            proceed,        // re-arm and upload again
            refuseRevoked,  // consent was revoked: record the refusal, show remintRefusedSentence
        };

        static Verdict remint(std::string originalAuthorizationId) {
            return Verdict(Kind::remint, std::move(originalAuthorizationId));
        }
        static Verdict refuse(std::string_view sentence) {
            return Verdict(Kind::refuse, std::string(sentence));
        }
        static Verdict proceed() { return Verdict(Kind::proceed); }
        static Verdict refuseRevoked() { return Verdict(Kind::refuseRevoked); }

        Kind kind() const { return kind_; }
        // The authorization id of remint, the sentence of refuse; "" for the others.
        const std::string& text() const { return text_; }

        // "remint(auth-1)", "refuse(<sentence>)", "proceed", "refuseRevoked".
        std::string description() const;

        friend bool operator==(const Verdict&, const Verdict&) = default;

      private:
        explicit Verdict(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

        Kind kind_;
        std::string text_;
    };

    static constexpr std::string_view signedOutRefusal = "Sign in to Orvik, then press Retry again.";
    static constexpr std::string_view noMeetingRefusal =
        "Orvik can't retry this recording \u2014 it was never linked to a meeting.";
    static constexpr std::string_view noConsentRefusal =
        "Orvik can't retry this recording \u2014 the meeting's consent record is no longer on this computer.";
    static constexpr std::string_view remintRefusedSentence =
        "Orvik can't re-link this recording to its meeting. Export it or delete it.";
    static constexpr std::string_view remintUnavailableSentence =
        "Orvik couldn't re-link this recording right now. Try again.";

    // Only a terminal upload or a retryable parked recording is examined; a usable authorization
    // lets it go ahead, a recorded re-mint refusal or a missing meeting or authorization id refuses,
    // a superseded record carrying the recording's own authorization id means revoked, anything else
    // asks for a re-mint of the recording's authorization.
    static Verdict verdict(const RecordingItem& item,
                           const std::optional<RecordingAuthorization>& authorization,
                           const std::optional<RecordingAuthorization>& supersededRecord);
    // The verdict without a superseded record, as the sentence to show: none to go ahead, and the
    // missing-consent sentence where a re-mint would be needed.
    static std::optional<std::string> refusal(const RecordingItem& item,
                                              const std::optional<RecordingAuthorization>& authorization);
    // Whether a failed re-mint is final: only the authorization client's refusals for invalid
    // parameters and a meeting not found. Anything else, a null pointer included, is not.
    static bool isDefinitiveRemintRefusal(const std::exception_ptr& error);
};

}  // namespace ruzovired
