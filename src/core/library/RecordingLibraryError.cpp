/*
 * Builds the library's errors through one named maker per kind, each filling just the fields that
 * its kind carries. The makers compose the message first, because what() is fixed once the base
 * class is constructed.
 */
#include "library/RecordingLibraryError.h"

#include "library/LibraryCopy.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {

RecordingLibraryError::RecordingLibraryError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

RecordingLibraryError RecordingLibraryError::stillRecording(const Uuid& id) {
    RecordingLibraryError error(Kind::stillRecording, std::string(LibraryCopy::deleteRefusedWhileRecording));
    error.id_ = id;
    return error;
}

RecordingLibraryError RecordingLibraryError::partiallyDeleted(LibraryDeleteResult done,
                                                              std::exception_ptr cause) {
    // describe reads the cause and the line reads the tally here, before both are moved into the
    // error below.
    RecordingLibraryError error(
        Kind::partiallyDeleted,
        LibraryCopy::partialDeleteLine(done.deletedCount, done.freedBytes, describe(cause)));
    error.done_ = std::move(done);
    error.cause_ = std::move(cause);
    return error;
}

RecordingLibraryError RecordingLibraryError::exportFailed(const Uuid& id, std::exception_ptr cause,
                                                          bool whileReading) {
    // A reading failure gets a fixed sentence without the cause's text; the cause itself is still
    // kept in cause_.
    const auto message = whileReading ? std::string(LibraryCopy::exportUnreadable)
                                      : std::string(LibraryCopy::exportFailedPrefix) + describe(cause);
    RecordingLibraryError error(Kind::exportFailed, message);
    error.id_ = id;
    error.cause_ = std::move(cause);
    error.whileReading_ = whileReading;
    return error;
}

std::string RecordingLibraryError::describe(const std::exception_ptr& cause) {
    // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
    if (!cause) {
        return {};
    }
    try {
        // Rethrowing brings back the concrete type; the store's error is matched first to get its
        // own sentence instead of what().
        std::rethrow_exception(cause);
    } catch (const RecordingStoreError& error) {
        return error.userFacingMessage();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace ruzovired
