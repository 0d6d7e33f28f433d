/*
 * Turns counts, instants and a pending-upload summary into display sentences. It keeps no state,
 * and the current time is passed in, so equal arguments give equal text.
 */
#include "upload/PendingUploadCopy.h"

#include "upload/PendingUploadSummary.h"

namespace ruzovired {
namespace {

// "59m", "47h", "2d": whole minutes below an hour, whole hours below two days; none below a minute.
std::optional<std::string> pendingAgeText(std::chrono::seconds age) {
    const auto seconds = age.count();
    // A negative age, from a finalization later than now, also ends here and shows no age.
    if (seconds < 60) {
        return std::nullopt;
    }
    // Division drops the remainder: 3599 s gives "59m", 3600 s gives "1h".
    if (seconds / 60 <= 59) {
        return std::to_string(seconds / 60) + "m";
    }
    // Hours run up to 47, so 172799 s gives "47h" and 172800 s gives "2d"; "1d" never appears.
    if (seconds / 3600 <= 47) {
        return std::to_string(seconds / 3600) + "h";
    }
    return std::to_string(seconds / 86400) + "d";
}

}  // namespace

std::string PendingUploadCopy::line(std::int64_t count, std::optional<Instant> oldestFinalizedAt,
                                    Instant now) {
    std::string text =
        std::to_string(count) + (count == 1 ? " recording" : " recordings") + " waiting to upload";
    if (oldestFinalizedAt) {
        if (auto age = pendingAgeText(std::chrono::floor<std::chrono::seconds>(now - *oldestFinalizedAt))) {
            text += " \u00b7 oldest " + *age;
        }
    }
    return text;
}

std::string PendingUploadCopy::qualifier(const PendingUploadSummary& summary, bool sessionExpired) {
    if (summary.failed > 0) {
        return failedQualifier(summary.failed);
    }
    // An expired session is enough by itself, even when the summary counts no blocked recording.
    if (sessionExpired || summary.blockedOnSignIn > 0) {
        return std::string(blockedQualifier);
    }
    // Holds only if all queued recordings are unscheduled: 3 queued with 2 unscheduled falls
    // through to the retrying text. The zero test keeps an empty summary from matching as 0 == 0.
    if (summary.queued > 0 && summary.queued == summary.unscheduled) {
        return std::string(notSentYetQualifier);
    }
    return std::string(retryingQualifier);
}

std::string PendingUploadCopy::failedMenuLine(std::int64_t count) {
    return "Orvik couldn't send " + std::to_string(count) + " of these.";
}

std::string PendingUploadCopy::failedQualifier(std::int64_t count) {
    return failedMenuLine(count) +
           (count == 1 ? " Retry it from the Recordings tab." : " Retry them from the Recordings tab.");
}

std::string PendingUploadCopy::unsendableLine(std::string_view title) {
    return std::string(title) + " can't be sent \u2014 delete it in Meetings.";
}

}  // namespace ruzovired
