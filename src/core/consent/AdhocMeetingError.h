/*
 * Defines one exception type for failed ad-hoc meeting calls, with a kind that says which details
 * are filled in. Errors are made by the static factories, so kind and details agree; callers read
 * kind() first and then the matching accessor.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "auth/APIError.h"

namespace ruzovired {

// How an ad-hoc meeting call failed.
class AdhocMeetingError : public std::runtime_error {
  public:
    enum class Kind {
        rateLimited,        // retryAfter
        rejected,           // status and code
        transport,          // the API client's own error, unchanged
        malformedResponse,  // message
        recordingDisabled,
        readOnlySeat,
        captureTokenConflict,
    };

    static AdhocMeetingError rateLimited(std::optional<double> retryAfter);
    static AdhocMeetingError rejected(int status, std::optional<std::string> code);
    static AdhocMeetingError transport(const APIError& error);
    static AdhocMeetingError malformedResponse(std::string message);
    static AdhocMeetingError recordingDisabled();
    static AdhocMeetingError readOnlySeat();
    static AdhocMeetingError captureTokenConflict();

    Kind kind() const { return kind_; }
    // Empty for other kinds, and also for a rate limit that came without a delay, so check it
    // before use.
    std::optional<double> retryAfter() const { return retryAfter_; }
    // 0 unless rejected.
    int status() const { return status_; }
    // Set only for rejected, and may be empty even then.
    const std::optional<std::string>& code() const { return code_; }
    // Holds a value only for transport.
    const std::optional<APIError>& transportError() const { return transport_; }
    // "" unless malformedResponse.
    const std::string& message() const { return message_; }

    // Compares the kind and every detail but not what(), whose text the factories derive from
    // those same values.
    friend bool operator==(const AdhocMeetingError& a, const AdhocMeetingError& b) {
        return a.kind_ == b.kind_ && a.retryAfter_ == b.retryAfter_ && a.status_ == b.status_ &&
               a.code_ == b.code_ && a.transport_ == b.transport_ && a.message_ == b.message_;
    }

  private:
    // Private so that a new error has to come from a factory, which pairs the kind with its
    // fields.
    AdhocMeetingError(Kind kind, const std::string& description);

    Kind kind_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    std::optional<std::string> code_;
    std::optional<APIError> transport_;
    std::string message_;
};

}  // namespace ruzovired
