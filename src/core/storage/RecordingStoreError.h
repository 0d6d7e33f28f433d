#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruzovired {

// A failure of the recording store. The payloads are diagnostics for the logs; people only ever see
// `userFacingMessage()`. File-system errors are passed through as they are, never wrapped in this.
class RecordingStoreError : public std::runtime_error {
  public:
    enum class Kind {
        invalidKeyLength,        // byteCount: a key that is not 32 bytes
        keychain,                // status: the keyring or the random generator failed
        crypto,                  // text: sealing produced nothing
        notFound,                // text (the id): the recording's metadata is gone
        keyUnavailable,          // text: no store key for a reader
        keyMismatch,             // text: sealed under another key
        corruptItem,             // text: metadata or a sealed file that cannot be read
        invalidState,            // text: not allowed in the recording's state
        alreadyFinalized,        // text (the id): a capture write after finalization
        emptyRecording,          // text: nothing to finalize, or an empty channel write
        transcriptBeforeIngest,  // text: a transcript before the upload succeeded
        io,                      // text: a folder, lock or staged copy could not be handled
    };

    static RecordingStoreError invalidKeyLength(std::int64_t byteCount);
    static RecordingStoreError keychain(std::int32_t status);
    static RecordingStoreError crypto(std::string text);
    static RecordingStoreError notFound(std::string text);
    static RecordingStoreError keyUnavailable(std::string text);
    static RecordingStoreError keyMismatch(std::string text);
    static RecordingStoreError corruptItem(std::string text);
    static RecordingStoreError invalidState(std::string text);
    static RecordingStoreError alreadyFinalized(std::string text);
    static RecordingStoreError emptyRecording(std::string text);
    static RecordingStoreError transcriptBeforeIngest(std::string text);
    static RecordingStoreError io(std::string text);

    Kind kind() const { return kind_; }
    // The number payload of invalidKeyLength and keychain (0 for the other kinds).
    std::int64_t number() const { return number_; }
    // The text payload ("" for invalidKeyLength and keychain).
    const std::string& text() const { return text_; }

    // The sentence shown to people for this kind.
    std::string userFacingMessage() const;

    friend bool operator==(const RecordingStoreError& a, const RecordingStoreError& b) {
        return a.kind_ == b.kind_ && a.number_ == b.number_ && a.text_ == b.text_;
    }

  private:
    RecordingStoreError(Kind kind, std::int64_t number, std::string text);

    Kind kind_;
    std::int64_t number_;
    std::string text_;
};

}  // namespace ruzovired
