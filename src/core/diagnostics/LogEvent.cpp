/*
 * Turns a typed event into its log line. A factory wraps its arguments in a payload struct, which
 * converts to a LogEvent; kind() looks up the payload's index in a table, fields() dispatches to
 * the fieldsOf overload for the payload type, and line() joins both behind a timestamp. Enum
 * values become text through rawValue or, for some types defined elsewhere, through the logText
 * overloads. A new event needs a payload alternative, a fieldsOf overload and a kind text at the
 * matching position.
 */
#include "LogEvent.h"

#include <variant>

#include "RotatingFileLog.h"

namespace ruzovired {
namespace {

// Texts of types owned elsewhere are fixed here case by case: the line format must not change
// when an owner changes its own raw values.
std::string_view logText(UploadPhase phase) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new phase. The return after the switch is reached only by a value outside the cases.
    switch (phase) {
        case UploadPhase::pending:
            return "pending";
        case UploadPhase::uploading:
            return "uploading";
        case UploadPhase::uploaded:
            return "uploaded";
        case UploadPhase::awaitingReupload:
            return "awaitingReupload";
        case UploadPhase::awaitingRepair:
            return "awaitingRepair";
        case UploadPhase::terminal:
            return "terminal";
        case UploadPhase::standDown:
            return "standDown";
    }
    return "unknown";
}

// An absent failure is written as "none", so the field appears on each uploadPhase line rather
// than being left out.
std::string_view logText(std::optional<UploadLadder::Failure> failure) {
    if (!failure) {
        return "none";
    }
    switch (*failure) {
        case UploadLadder::Failure::transient:
            return "transient";
        case UploadLadder::Failure::permanent:
            return "permanent";
        case UploadLadder::Failure::authRepair:
            return "authRepair";
    }
    return "unknown";
}

std::string_view logText(RecordingsFolder::Unavailable reason) {
    switch (reason) {
        case RecordingsFolder::Unavailable::missing:
            return "missing";
        case RecordingsFolder::Unavailable::notWritable:
            return "notWritable";
        case RecordingsFolder::Unavailable::readOnlyVolume:
            return "readOnlyVolume";
        case RecordingsFolder::Unavailable::networkVolume:
            return "networkVolume";
    }
    return "unknown";
}

std::string_view logText(AudioCaptureAuthorization authorization) {
    switch (authorization) {
        case AudioCaptureAuthorization::authorized:
            return "authorized";
        case AudioCaptureAuthorization::denied:
            return "denied";
        case AudioCaptureAuthorization::notDetermined:
            return "notDetermined";
        case AudioCaptureAuthorization::unknown:
            return "unknown";
    }
    return "unknown";
}

std::string_view logText(const CallSource& source) {
    // A source without a platform is written as "browser"; "unknown" is left for a platform value
    // outside the cases.
    const auto platform = source.platform();
    if (!platform) {
        return "browser";
    }
    switch (*platform) {
        case ConferencingPlatform::zoom:
            return "zoom";
        case ConferencingPlatform::teams:
            return "teams";
        case ConferencingPlatform::facetime:
            return "facetime";
        case ConferencingPlatform::webex:
            return "webex";
        case ConferencingPlatform::googleMeet:
            return "googleMeet";
        case ConferencingPlatform::slack:
            return "slack";
    }
    return "unknown";
}

std::string_view yesNo(bool value) {
    return value ? "yes" : "no";
}

// Joined with commas and no spaces so that the list stays one value. The order given is kept and
// duplicates are not removed.
std::string joinedReasons(const std::vector<HealthReason>& reasons) {
    if (reasons.empty()) {
        return "none";
    }
    std::string joined;
    for (HealthReason reason : reasons) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += rawValue(reason);
    }
    return joined;
}

using Field = LogEvent::Field;
using Fields = std::vector<Field>;

// Only the value is copied. The key stays a view, so its text must outlive the field, as the
// string literals used here do.
Field field(std::string_view key, std::string_view value) {
    return {key, std::string(value)};
}

// There is one overload per payload type, picked at compile time by the visit in fields(). The
// order within each list is the order in the line.
Fields fieldsOf(const LogEvent::CaptureStopped& e) {
    return {field("reason", rawValue(e.reason)), field("outcome", rawValue(e.outcome))};
}
Fields fieldsOf(const LogEvent::DeviceChanged& e) {
    return {field("kind", rawValue(e.kind))};
}
Fields fieldsOf(const LogEvent::HealthChanged& e) {
    return {
        field("from", rawValue(e.from)), field("to", rawValue(e.to)), {"reasons", joinedReasons(e.reasons)}};
}
Fields fieldsOf(const LogEvent::UploadPhaseChanged& e) {
    return {field("phase", logText(e.phase)), field("lastErrorKind", logText(e.lastErrorKind)),
            field("saved", yesNo(e.saved))};
}
// A success has one field, outcome=succeeded; a failure adds the kind, as in outcome=failed
// kind=rejected.
Fields fieldsOf(const LogEvent::AuthRefresh& e) {
    const auto kind = e.outcome.failureKind();
    if (!kind) {
        return {field("outcome", "succeeded")};
    }
    return {field("outcome", "failed"), field("kind", rawValue(*kind))};
}
Fields fieldsOf(const LogEvent::NoticePlaced& e) {
    return {field("kind", rawValue(e.kind)), field("result", rawValue(e.result))};
}
Fields fieldsOf(const LogEvent::NoticeAnswered& e) {
    return {field("kind", rawValue(e.kind)), field("action", rawValue(e.action))};
}
Fields fieldsOf(const LogEvent::RecordingsFolderFallback& e) {
    return {field("reason", logText(e.reason))};
}
// The key moved and the outcome moved are separate things: a count of three reads "outcome=moved
// moved=3".
Fields fieldsOf(const LogEvent::RecordingsFolderReconciled& e) {
    return {field("outcome", rawValue(e.outcome)), {"moved", std::to_string(e.moved)}};
}
Fields fieldsOf(const LogEvent::Permissions& e) {
    return {field("callAudio", logText(e.callAudio)), field("mic", yesNo(e.mic))};
}
// The member offeredAs is written under the shorter key "as", for example "as=meeting".
Fields fieldsOf(const LogEvent::CallOffered& e) {
    return {field("source", logText(e.source)),
            {"callId", e.callId.string()},
            field("as", rawValue(e.offeredAs))};
}
Fields fieldsOf(const LogEvent::CallHeldBack& e) {
    return {field("reason", rawValue(e.reason))};
}
Fields fieldsOf(const LogEvent::CallOfferEnded& e) {
    return {{"callId", e.callId.string()}};
}
Fields fieldsOf(const LogEvent::HaloSurfaceShown& e) {
    return {field("kind", rawValue(e.kind)), field("reason", rawValue(e.reason))};
}
// There are no details to add, so the line ends after the kind text. The overload must still exist
// for the visit to compile.
Fields fieldsOf(const LogEvent::CaptureStarted& /*unused*/) {
    return {};
}

// In the order of the payload's alternatives.
constexpr std::array<std::string_view, 15> kKinds{
    "captureStopped",
    "deviceChanged",
    "healthChanged",
    "uploadPhase",
    "authRefresh",
    "noticePlaced",
    "noticeAnswered",
    "recordingsFolderFallback",
    "recordingsFolderReconciled",
    "permissions",
    "callOffered",
    "callHeldBack",
    "callOfferEnded",
    "haloSurfaceShown",
    "captureStarted",
};
// Compares the counts only; two swapped names would still compile and mislabel events.
static_assert(kKinds.size() == std::variant_size_v<LogEvent::Payload>);

}  // namespace

// In these factories the braces build the payload struct, and the return converts it through
// LogEvent's constructor template.
LogEvent LogEvent::captureStopped(CaptureStopReason reason, CaptureStopOutcome outcome) {
    return CaptureStopped{reason, outcome};
}
LogEvent LogEvent::deviceChanged(DeviceKind kind) {
    return DeviceChanged{kind};
}
LogEvent LogEvent::healthChanged(HealthStateName from, HealthStateName to,
                                 std::vector<HealthReason> reasons) {
    // reasons arrives by value and is moved on, so a caller passing a temporary pays for no copy.
    return HealthChanged{from, to, std::move(reasons)};
}
LogEvent LogEvent::uploadPhase(UploadPhase phase, std::optional<UploadLadder::Failure> lastErrorKind,
                               bool saved) {
    return UploadPhaseChanged{phase, lastErrorKind, saved};
}
LogEvent LogEvent::authRefresh(AuthRefreshOutcome outcome) {
    return AuthRefresh{outcome};
}
LogEvent LogEvent::noticePlaced(NoticeKind kind, NoticePlacementResult result) {
    return NoticePlaced{kind, result};
}
LogEvent LogEvent::noticeAnswered(NoticeKind kind, NoticeAction action) {
    return NoticeAnswered{kind, action};
}
LogEvent LogEvent::recordingsFolderFallback(RecordingsFolder::Unavailable reason) {
    return RecordingsFolderFallback{reason};
}
LogEvent LogEvent::recordingsFolderReconciled(ReconcileOutcome outcome, std::int64_t moved) {
    return RecordingsFolderReconciled{outcome, moved};
}
LogEvent LogEvent::permissions(AudioCaptureAuthorization callAudio, bool mic) {
    return Permissions{callAudio, mic};
}
LogEvent LogEvent::callOffered(CallSource source, Uuid callId, CallOfferKind offeredAs) {
    return CallOffered{source, callId, offeredAs};
}
LogEvent LogEvent::callHeldBack(CallHoldReason reason) {
    return CallHeldBack{reason};
}
LogEvent LogEvent::callOfferEnded(Uuid callId) {
    return CallOfferEnded{callId};
}
LogEvent LogEvent::haloSurfaceShown(HaloSurfaceKind kind, HaloSurfaceReason reason) {
    return HaloSurfaceShown{kind, reason};
}
LogEvent LogEvent::captureStarted() {
    return CaptureStarted{};
}

std::string_view LogEvent::kind() const {
    // The index is the position of the held alternative in Payload: a DeviceChanged has index 1,
    // which gives "deviceChanged".
    return kKinds[payload_.index()];
}

std::vector<LogEvent::Field> LogEvent::fields() const {
    // std::visit needs the same return type for all alternatives, which is why even an event
    // without details returns a Fields.
    return std::visit([](const auto& payload) { return fieldsOf(payload); }, payload_);
}

std::string LogEvent::line(std::chrono::system_clock::time_point at) const {
    const std::string stamp = RotatingFileLog::timestamp(at);
    const std::string_view kindText = kind();
    const auto pairs = fields();
    // Adds up the exact length plus one, so the text is built in one allocation. For a
    // DeviceChanged with input that is the stamp, a space, 13 characters of kind, 1 spare, and 2 +
    // 4 + 5 = 11 for " kind=input".
    std::size_t size = stamp.size() + 1 + kindText.size() + 1;  // one more for the log's line end
    for (const auto& [key, value] : pairs) {
        // The 2 covers the leading space and the equals sign.
        size += 2 + key.size() + value.size();
    }
    std::string text;
    text.reserve(size);
    text += stamp;
    text += ' ';
    text += kindText;
    for (const auto& [key, value] : pairs) {
        // Values are written without quotes or escapes, so a value has to be free of spaces for
        // the line to split back into its pairs.
        text += ' ';
        text += key;
        text += '=';
        text += value;
    }
    return text;
}

}  // namespace ruzovired
