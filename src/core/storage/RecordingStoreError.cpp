/*
 * Builds the recording store's errors, each holding a kind plus either a number or a text. The
 * named factories are the way in: they call the private constructor, which renders a diagnostic
 * string for the `std::runtime_error` base and then keeps the raw parts in fields. `what()`
 * therefore gives the log form, while `userFacingMessage()` picks a fixed sentence from the kind
 * alone and leaves the payload out.
 */
#include "storage/RecordingStoreError.h"

#include <utility>

namespace ruzovired {
namespace {

// The views point at string literals, which live as long as the program, so none can dangle. With
// no default case, a compiler that checks enum switches can report a newly added kind left out
// here.
std::string_view kindName(RecordingStoreError::Kind kind) {
    using Kind = RecordingStoreError::Kind;
    switch (kind) {
        case Kind::invalidKeyLength:
            return "invalidKeyLength";
        case Kind::keychain:
            return "keychain";
        case Kind::crypto:
            return "crypto";
        case Kind::notFound:
            return "notFound";
        case Kind::keyUnavailable:
            return "keyUnavailable";
        case Kind::keyMismatch:
            return "keyMismatch";
        case Kind::corruptItem:
            return "corruptItem";
        case Kind::invalidState:
            return "invalidState";
        case Kind::alreadyFinalized:
            return "alreadyFinalized";
        case Kind::emptyRecording:
            return "emptyRecording";
        case Kind::transcriptBeforeIngest:
            return "transcriptBeforeIngest";
        case Kind::io:
            return "io";
    }
    // Reached when the value matches no enumerator above, for example after a cast from an
    // integer.
    return "unknown";
}

// Must agree with the factories: a kind that carries a number but is not listed here would be
// logged with its empty text, as in "name()".
bool hasNumberPayload(RecordingStoreError::Kind kind) {
    return kind == RecordingStoreError::Kind::invalidKeyLength || kind == RecordingStoreError::Kind::keychain;
}

// A keychain status of -5 becomes "keychain(-5)", and a notFound text of "abc" becomes
// "notFound(abc)". An empty text still leaves the brackets, as in "crypto()".
std::string describe(RecordingStoreError::Kind kind, std::int64_t number, const std::string& text) {
    std::string payload = hasNumberPayload(kind) ? std::to_string(number) : text;
    return std::string(kindName(kind)) + "(" + payload + ")";
}

}  // namespace

// The base is initialized before the members, so `describe` reads `text` while it is still intact;
// the move into `text_` comes last.
RecordingStoreError::RecordingStoreError(Kind kind, std::int64_t number, std::string text)
    : std::runtime_error(describe(kind, number, text)),
      kind_(kind),
      number_(number),
      text_(std::move(text)) {}

RecordingStoreError RecordingStoreError::invalidKeyLength(std::int64_t byteCount) {
    return {Kind::invalidKeyLength, byteCount, {}};
}
// The 32-bit status widens to 64 bits with its sign kept, so negative codes read the same in the
// log.
RecordingStoreError RecordingStoreError::keychain(std::int32_t status) {
    return {Kind::keychain, status, {}};
}
// Text kinds pass 0 as the number, which keeps `operator==` dependent on kind and text alone for
// them.
RecordingStoreError RecordingStoreError::crypto(std::string text) {
    return {Kind::crypto, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::notFound(std::string text) {
    return {Kind::notFound, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::keyUnavailable(std::string text) {
    return {Kind::keyUnavailable, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::keyMismatch(std::string text) {
    return {Kind::keyMismatch, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::corruptItem(std::string text) {
    return {Kind::corruptItem, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::invalidState(std::string text) {
    return {Kind::invalidState, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::alreadyFinalized(std::string text) {
    return {Kind::alreadyFinalized, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::emptyRecording(std::string text) {
    return {Kind::emptyRecording, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::transcriptBeforeIngest(std::string text) {
    return {Kind::transcriptBeforeIngest, 0, std::move(text)};
}
RecordingStoreError RecordingStoreError::io(std::string text) {
    return {Kind::io, 0, std::move(text)};
}

// Returns a new string on each call, independent of the error's lifetime.
std::string RecordingStoreError::userFacingMessage() const {
    switch (kind_) {
        case Kind::notFound:
            return "Recording not found.";
        case Kind::keyUnavailable:
            return "This recording cannot be opened — the encryption key is missing from the Keychain. The "
                   "file was not deleted.";
        case Kind::keyMismatch:
            return "This recording was encrypted with a different key than the one in the Keychain (the key "
                   "was replaced). Restoring the original Keychain key is required; re-pairing will not "
                   "recover "
                   "older recordings.";
        case Kind::corruptItem:
            return "This recording’s data is damaged and cannot be decrypted. Re-pairing will not repair "
                   "damage.";
        case Kind::invalidState:
            return "That action isn’t available for this recording yet. The recording itself is fine.";
        case Kind::alreadyFinalized:
            return "This recording was already finalized.";
        case Kind::emptyRecording:
            return "Cannot finalize an empty recording — no audio was captured.";
        case Kind::transcriptBeforeIngest:
            return "Transcript can only be stored after a successful upload to Orvik.";
        // Listed by name rather than under a default, so they share the general sentence below
        // while a new kind can still draw a compiler warning.
        case Kind::invalidKeyLength:
        case Kind::keychain:
        case Kind::crypto:
        case Kind::io:
            break;
    }
    return "The recording store hit an unexpected error.";
}

}  // namespace ruzovired
