/*
 * Reads a whole file into a caller's decoder and replaces it whole on write, with a State carrying
 * what the read found from one to the other. Reading ends in readBytes, which turns file and
 * decoding errors into a State. During that call the decoder may use decodeEntries, which notes
 * skipped members in skippedEntries_. A write needs the State of the read before it, because that
 * alone decides whether the old file is set aside first.
 */
#include "consent/OwedFile.h"

#include <sys/xattr.h>

#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "storage/BackupExclusion.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/SetAside.h"

namespace ruzovired {
namespace {

// Nothing depends on the mark: a file system without user attributes keeps the file all the same.
void excludeFromBackup(const std::filesystem::path& file) {
    static constexpr std::string_view kValue = "false";
    const std::string name(BackupExclusion::kAttribute);
    (void)::setxattr(file.c_str(), name.c_str(), kValue.data(), kValue.size(), 0);
}

}  // namespace

// category_ copies the parameter before log_ moves it away; this relies on category_ being
// declared before log_ in the class.
OwedFile::OwedFile(std::filesystem::path path, std::string category, UnreadableFileLog unreadableLog)
    : path_(std::move(path)), category_(category), unreadableLog_(unreadableLog), log_(std::move(category)) {}

OwedFile::State OwedFile::read(const DecodeRoot& decodeRoot) const {
    return readBytes([&](const std::string& bytes) {
        // Parsed inside the callback, so that a DecodingError from the parser is caught by
        // readBytes just like one from decodeRoot.
        const nlohmann::json document = strictjson::parse(bytes);
        decodeRoot(strictjson::ObjectReader(document));
    });
}

OwedFile::State OwedFile::readBytes(const DecodeBytes& decodeBytes) const {
    // Cleared first, or a skip from an earlier read would make this one partlyRead.
    skippedEntries_ = false;
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(path_);
    } catch (const FileError& error) {
        // Only the log line is optional: the state is unreadable either way, so a later write
        // still sets the file aside.
        if (unreadableLog_.readFailures) {
            logUnreadable(error.what());
        }
        return State::unreadable;
    }
    if (!bytes) {
        return State::absent;
    }
    try {
        decodeBytes(*bytes);
        return decodedState();
    } catch (const strictjson::DecodingError& error) {
        logUnreadable(error.what());
        return State::unreadable;
    }
}

void OwedFile::decodeEntries(const strictjson::ObjectReader& root, std::string_view key,
                             const DecodeEntry& decodeEntry) const {
    const nlohmann::json* entries = root.find(key);
    if (entries == nullptr) {
        return;
    }
    // Stands outside the loop's try, so an error here leaves the method and fails the whole read
    // instead of one entry.
    const strictjson::ObjectReader members = root.object(key);
    for (const auto& item : entries->items()) {
        try {
            decodeEntry(item.key(), members);
        } catch (const strictjson::DecodingError& error) {
            skippedEntries_ = true;
            log_.error(category_ + ": skipping the unreadable entry \"" + item.key() + "\" \u2014 " +
                       error.what());
        }
    }
}

void OwedFile::write(const nlohmann::ordered_json& contents, State readState) const {
    writeEncoded(strictjson::serialize(contents), readState);
}

void OwedFile::writeEncoded(std::string_view bytes, State readState) const {
    if (path_.has_parent_path()) {
        createPrivateDirectories(path_.parent_path());
    }
    // Whatever stands there may still be recovered by hand; the new file must not destroy it.
    if (readState == State::unreadable) {
        setAsideUnreadableIfPresent(path_);
    } else if (readState == State::partlyRead) {
        if (const auto copy = setAsideUnreadableIfPresent(path_)) {
            log_.error(category_ + ": set aside " + copy->filename().string() +
                       ", which holds the entries that did not read");
        }
    }
    writeFileAtomically(path_, bytes, 0600);
    // Marked again after each write, since a file put in place atomically need not carry the
    // attributes of the one it replaced.
    excludeFromBackup(path_);
}

void OwedFile::remove() const {
    // The error_code overload does not throw on a file system error; a failed removal goes
    // unreported and the file stays.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void OwedFile::logUnreadable(std::string_view description) const {
    const std::string file = unreadableLog_.namesFile ? " " + path_.filename().string() : std::string();
    log_.error(category_ + ": unreadable file" + file + ", treating as empty \u2014 " +
               std::string(description));
}

}  // namespace ruzovired
