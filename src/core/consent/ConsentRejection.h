#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// A typed server refusal of a consent or authorization call: the reason, its wire code and whether
// the same request may succeed later.
class ConsentRejection {
  public:
    enum class Kind {
        rateLimited,
        serverFailed,
        authorizationRefused,
        unexpected,
        unauthorized,
        forbidden,
        recordingDisabled,
        readOnlySeat,
        invalidJSON,
        invalidParams,
        meetingNotFound,
    };

    // The longest wait a Retry-After header may ask for, in seconds (one day).
    static constexpr double maximumRetryAfterSeconds = 86'400;

    static ConsentRejection rateLimited(std::optional<double> retryAfter);
    static ConsentRejection serverFailed(std::string code);
    static ConsentRejection authorizationRefused(std::string code);
    static ConsentRejection unexpected(int status, std::optional<std::string> code);
    static ConsentRejection unauthorized();
    static ConsentRejection forbidden();
    static ConsentRejection recordingDisabled();
    static ConsentRejection readOnlySeat();
    static ConsentRejection invalidJSON();
    static ConsentRejection invalidParams();
    static ConsentRejection meetingNotFound();

    // The refusal an HTTP status and the server's error code stand for; nothing for a 2xx status.
    static std::optional<ConsentRejection> fromStatus(int status, std::optional<std::string_view> code,
                                                      std::optional<std::string_view> retryAfterHeader);

    // Seconds from a Retry-After value: blanks and tabs trimmed, a decimal number using up the
    // whole text, finite and not negative, capped at one day; nothing otherwise (dates included).
    static std::optional<double> retryAfterSeconds(std::optional<std::string_view> header);

    Kind kind() const { return kind_; }
    // The wait of rateLimited.
    std::optional<double> retryAfter() const { return retryAfter_; }
    // The status of unexpected (0 for the others).
    int status() const { return status_; }
    // The wire code: the server's code where the case carries one, "unknown" for an unexpected
    // refusal without one, else the case's own code.
    std::string code() const;
    // Whether retrying the same request later may succeed.
    bool isTransient() const;
    // For logs and error texts: the code, with the status of an unexpected refusal.
    std::string description() const;

    friend bool operator==(const ConsentRejection&, const ConsentRejection&) = default;

  private:
    explicit ConsentRejection(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    // The server's code of serverFailed, authorizationRefused and unexpected.
    std::optional<std::string> code_;
};

}  // namespace ruzovired
