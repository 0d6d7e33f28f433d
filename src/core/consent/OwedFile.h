#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "support/StrictJson.h"
#include "support/SystemLog.h"

namespace ruzovired {

// What the line for a file read as empty says, and when it is logged. By default only a file that
// does not decode is logged, as "<category>: unreadable file, treating as empty — <description>".
struct UnreadableFileLog {
    // "<category>: unreadable file <file name>, treating as empty — <description>".
    bool namesFile = false;
    // Also a file that is there but cannot be read.
    bool readFailures = false;
};

// The file mechanics the owed-request stores and the consent store share: a tolerant read that keeps every
// entry that decodes, and a whole-file write that never silently replaces a file it could not read, nor
// one holding an entry it could not read. One object serves one read and the write that follows it;
// callers hold their store's lock around both.
class OwedFile {
  public:
    // What a read found at the path.
    enum class State {
        absent,      // no file: empty contents
        read,        // decoded, every entry with it
        partlyRead,  // decoded; entries that did not decode were logged and skipped: set aside on write
        unreadable,  // a file that could not be read or decoded: empty contents, set aside on write
    };

    using DecodeRoot = std::function<void(const strictjson::ObjectReader& root)>;
    using DecodeBytes = std::function<void(const std::string& bytes)>;
    // Decodes the member `key` of `members` (members.object(key), members.integer(key), ...).
    using DecodeEntry = std::function<void(const std::string& key, const strictjson::ObjectReader& members)>;

    // `category` is the store's log category, which also begins its log lines.
    OwedFile(std::filesystem::path path, std::string category, UnreadableFileLog unreadableLog = {});

    const std::filesystem::path& path() const { return path_; }

    // Reads and decodes the file with `decodeRoot`. A DecodingError out of it makes the whole file
    // unreadable (logged); the caller then starts again from empty contents.
    State read(const DecodeRoot& decodeRoot) const;
    // The same with the bytes as they are: `decodeBytes` throws DecodingError when they do not
    // decode.
    State readBytes(const DecodeBytes& decodeBytes) const;
    // Decodes each member of the object under `key` (absent or null: nothing). A member that does
    // not decode is logged by its key and skipped, so one bad entry never costs the others, and the
    // read that called this becomes partlyRead; a value under `key` that is not an object fails the
    // whole file.
    void decodeEntries(const strictjson::ObjectReader& root, std::string_view key,
                       const DecodeEntry& decodeEntry) const;

    // Encodes, creates the folder, moves an unreadable or partly read file aside (setAsideUnreadable,
    // logged by the copy's name, so that the entries that did not read are kept), writes
    // atomically with mode 0600 and marks the file excluded from backups. Throws the error of any
    // step but the last; the file at the path is then unchanged.
    void write(const nlohmann::ordered_json& contents, State readState) const;
    // The same for contents the store encoded itself.
    void writeEncoded(std::string_view bytes, State readState) const;
    // Never fails; an absent file is no error.
    void remove() const;

  private:
    void logUnreadable(std::string_view description) const;
    // The state of a read whose document decoded.
    State decodedState() const { return skippedEntries_ ? State::partlyRead : State::read; }

    std::filesystem::path path_;
    std::string category_;
    UnreadableFileLog unreadableLog_;
    SystemLog log_;
    // Whether the last read skipped an entry; only ever touched under the caller's lock.
    mutable bool skippedEntries_ = false;
};

}  // namespace ruzovired
