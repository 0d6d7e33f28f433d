/*
 * Exports a recording's plain audio as one file per channel with audio. run reads the record,
 * streams each channel into a temporary in the target folder, then looks for a number whose names
 * are free for the whole set and moves the temporaries there. The existence check only picks a
 * likely number; the move that refuses to replace decides, and a name lost in between undoes the
 * moves and leads to the next number. ExportTemporaries holds the finished temporaries throughout,
 * so an exception on the way still removes them.
 */
#include "library/RecordingExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "library/LibraryRow.h"
#include "library/RecordingLibraryError.h"
#include "notifications/rows/ZoneCalendar.h"
#include "storage/RecordingStore.h"
#include "support/DateFormat.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

// The 14 byte tail below counts on two digits here; a three-digit limit would need a shorter stem.
constexpr int kExportLastAttempt = 99;
// The longest name a file system takes, less the longest tail " 99 (them).aac".
constexpr std::size_t kExportStemBytes = 255 - 14;

struct ExportChannel {
    RecordingChannel channel;
    std::filesystem::path temporary;
};

// The written temporaries, removed on every way out unless the export succeeded.
class ExportTemporaries {
  public:
    ExportTemporaries() = default;
    ExportTemporaries(const ExportTemporaries&) = delete;
    ExportTemporaries& operator=(const ExportTemporaries&) = delete;
    ~ExportTemporaries() {
        for (const auto& channel : channels) {
            ::unlink(channel.temporary.c_str());
        }
    }

    std::vector<ExportChannel> channels;
};

std::string exportSafeTitle(std::string_view title) {
    std::string safe;
    safe.reserve(title.size());
    for (std::size_t index = 0; index < title.size(); ++index) {
        const auto byte = static_cast<unsigned char>(title[index]);
        const bool c1Control = byte == 0xC2 && index + 1 < title.size() &&
                               static_cast<unsigned char>(title[index + 1]) >= 0x80 &&
                               static_cast<unsigned char>(title[index + 1]) <= 0x9F;
        if (c1Control) {
            safe += '-';
            ++index;
        } else if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == ':') {
            safe += '-';
        } else {
            safe += static_cast<char>(byte);
        }
    }
    return safe;
}

// The longest start of UTF-8 text within a byte count, never splitting a character.
std::string exportCutAtCharacter(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // text[end] is the first byte dropped; while it is a continuation byte (10xxxxxx), the cut
    // lies inside a character and moves back. Cutting 61 C3 A9 to 2 bytes looks at A9, steps back
    // to C3 and keeps only 61.
    auto end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

// One channel's temporary, written as the store hands the audio over: created exclusively on the
// first bytes (so a channel that cannot be read leaves no file), gathered into writes of
// kExportWriteBytes (a frame at a time would cost a system call per frame), flushed to disk when
// complete.
class ExportTemporaryWriter {
  public:
    static constexpr std::size_t kExportWriteBytes = 262144;

    explicit ExportTemporaryWriter(std::filesystem::path file) : file_(std::move(file)) {
        pending_.reserve(kExportWriteBytes);
    }

    // FileError when the file cannot be created or written.
    void append(std::span<const std::uint8_t> audio) {
        if (!fd_.isOpen()) {
            fd_ = FileDescriptor(::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!fd_.isOpen()) {
                throw FileError(errno, "create", file_);
            }
        }
        // Bytes gathered earlier go out first, so the file keeps the order of the audio. With
        // 200000 bytes pending and 100000 arriving, 300000 exceeds 262144: the 200000 are written
        // and the 100000 start the next batch.
        if (pending_.size() + audio.size() > kExportWriteBytes) {
            writePending();
        }
        // A block that fills the buffer by itself is written directly; pending_ is already empty
        // by now.
        if (audio.size() >= kExportWriteBytes) {
            writeOut(audio);
        } else {
            pending_.insert(pending_.end(), audio.begin(), audio.end());
        }
    }

    // FileError when the file cannot be written, flushed or closed.
    void finish() {
        // Creates the file even when the store handed over no bytes, so that the flush below has a
        // descriptor and the later move has a file.
        append({});
        writePending();
        if (::fsync(fd_.get()) != 0) {
            throw FileError(errno, "fsync", file_);
        }
        if (fd_.close() != 0) {
            throw FileError(errno, "close", file_);
        }
    }

  private:
    void writePending() {
        writeOut(pending_);
        pending_.clear();
    }

    void writeOut(std::span<const std::uint8_t> bytes) {
        if (const int error = writeAll(fd_.get(), bytes); error != 0) {
            throw FileError(error, "write", file_);
        }
    }

    std::filesystem::path file_;
    FileDescriptor fd_;
    std::vector<std::uint8_t> pending_;
};

// Streams one channel into its temporary without holding the channel in memory. A failure to read
// is told apart from a failure to write, which is the folder's fault rather than the recording's.
void exportChannel(RecordingStore& store, const Uuid& id, RecordingChannel channel,
                   const std::filesystem::path& temporary) {
    ExportTemporaryWriter writer(temporary);
    // True while the store is at work and false while the writer is, so the catch below knows
    // whose failure it holds. If append throws, the line that sets it back is not reached and it
    // stays false.
    bool reading = true;
    try {
        store.readChannelInto(channel, id, [&](std::span<const std::uint8_t> audio) {
            reading = false;
            writer.append(audio);
            reading = true;
        });
        reading = false;
        writer.finish();
    } catch (const std::exception&) {
        ::unlink(temporary.c_str());
        throw RecordingLibraryError::exportFailed(id, std::current_exception(), reading);
    }
}

// Moves a file to a name nobody holds; EEXIST when somebody does. Where the file system refuses
// the flag, a hard link claims the name just as exclusively.
void moveExportWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // These codes mean that the rename without replacing is not supported here; any other, EEXIST
    // included, is thrown. Falling back to a plain rename would overwrite the destination.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        throw FileError(errno, "rename", to);
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        throw FileError(errno, "link", to);
    }
    ::unlink(from.c_str());
}

std::filesystem::path exportName(const std::filesystem::path& folder, const std::string& stem, int attempt,
                                 RecordingChannel channel) {
    auto name = stem;
    if (attempt > 1) {
        name += " " + std::to_string(attempt);
    }
    return folder / (name + " (" + std::string(rawValue(channel)) + ").aac");
}

bool exportNameTaken(const std::filesystem::path& file) {
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as taken. So does any error
    // but ENOENT, since it does not show that the name is free.
    return ::lstat(file.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

std::string RecordingExport::stem(const RecordingItem& item, const ZoneCalendar& calendar) {
    auto title = item.meetingTitle ? trimWhitespace(*item.meetingTitle) : std::string();
    if (title.empty()) {
        title = std::string(LibraryRow::untitled);
    }
    static const DateFormat stamp("yyyy-MM-dd HH.mm");
    const auto when = " " + stamp.format(calendar.wall(item.createdAt));
    // Only the title is cut, so the time survives whole: with its leading space it takes 17 bytes,
    // which leaves 241 - 17 = 224 for the title. Replacing comes first because it can shorten the
    // text.
    return exportCutAtCharacter(exportSafeTitle(title), kExportStemBytes - when.size()) + when;
}

bool RecordingExport::isFileExists(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileError& failure) {
        return failure.errorNumber() == EEXIST;
    } catch (const std::system_error& failure) {
        return failure.code() == std::errc::file_exists;
    } catch (...) {
        return false;
    }
}

std::vector<std::filesystem::path> RecordingExport::run(const Uuid& id, const std::filesystem::path& folder) {
    std::optional<RecordingItem> item;
    try {
        item = store_.item(id);
    } catch (const std::exception&) {
        throw RecordingLibraryError::exportFailed(id, std::current_exception(), true);
    }
    const auto name = stem(*item, calendar_);
    ExportTemporaries temporaries;
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const auto bytes =
            channel == RecordingChannel::me ? item->meEncryptedBytes : item->themEncryptedBytes;
        if (bytes <= 0) {
            continue;
        }
        // In the target folder itself, because neither a rename nor a hard link can cross file
        // systems.
        const auto temporary = folder / (".orvik-export-" + Uuid::random().string() + ".tmp");
        exportChannel(store_, id, channel, temporary);
        temporaries.channels.push_back({channel, temporary});
    }
    for (int attempt = 1;; ++attempt) {
        // The number must be free for each channel being exported: if only the "me" name is taken
        // at 1, both channels go on to 2.
        while (attempt <= kExportLastAttempt &&
               std::any_of(temporaries.channels.begin(), temporaries.channels.end(),
                           [&](const ExportChannel& c) {
                               return exportNameTaken(exportName(folder, name, attempt, c.channel));
                           })) {
            ++attempt;
        }
        // Reached with attempt at 100, whether the check above or a lost move used up the last
        // number.
        if (attempt > kExportLastAttempt) {
            const auto taken = exportName(folder, name, kExportLastAttempt, RecordingChannel::me);
            throw RecordingLibraryError::exportFailed(
                id, std::make_exception_ptr(FileError(EEXIST, "export", taken)), false);
        }
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
        std::exception_ptr failure;
        for (const auto& channel : temporaries.channels) {
            const auto destination = exportName(folder, name, attempt, channel.channel);
            try {
                moveExportWithoutReplacing(channel.temporary, destination);
                moved.emplace_back(destination, channel.temporary);
            } catch (const std::exception&) {
                failure = std::current_exception();
                break;
            }
        }
        if (!failure) {
            std::vector<std::filesystem::path> written;
            for (auto& [destination, temporary] : moved) {
                written.push_back(destination);
            }
            // The temporaries now bear their final names, so the destructor is left nothing to
            // unlink.
            temporaries.channels.clear();
            return written;
        }
        // Puts the files already moved back under their temporary names, where the next attempt
        // and the destructor look for them.
        for (const auto& [destination, temporary] : moved) {
            ::rename(destination.c_str(), temporary.c_str());
        }
        // Another number helps only against a taken name; other failures end the export.
        if (!isFileExists(failure)) {
            throw RecordingLibraryError::exportFailed(id, failure, false);
        }
    }
}

}  // namespace ruzovired
