#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "library/LibraryDeleteResult.h"
#include "support/Uuid.h"

namespace ruzovired {

// A failure of the recordings library: a delete refused because a recording is still being
// captured, a delete run stopped part way (with what it did and why), or an export that failed
// (reading the recording, or writing its files). `what()` is the sentence shown to people.
class RecordingLibraryError : public std::runtime_error {
  public:
    enum class Kind { stillRecording, partiallyDeleted, exportFailed };

    static RecordingLibraryError stillRecording(const Uuid& id);
    static RecordingLibraryError partiallyDeleted(LibraryDeleteResult done, std::exception_ptr cause);
    // `whileReading`: the recording itself could not be read, rather than its files written.
    static RecordingLibraryError exportFailed(const Uuid& id, std::exception_ptr cause, bool whileReading);

    Kind kind() const { return kind_; }
    // The recording still captured, or the one whose export failed.
    const std::optional<Uuid>& id() const { return id_; }
    const LibraryDeleteResult& done() const { return done_; }
    const std::exception_ptr& cause() const { return cause_; }
    bool whileReading() const { return whileReading_; }

    std::string userFacingMessage() const { return what(); }
    // A store failure's own sentence, else the failure's description.
    static std::string describe(const std::exception_ptr& cause);

  private:
    RecordingLibraryError(Kind kind, const std::string& message);

    Kind kind_;
    std::optional<Uuid> id_;
    LibraryDeleteResult done_;
    std::exception_ptr cause_;
    bool whileReading_ = false;
};

}  // namespace ruzovired
