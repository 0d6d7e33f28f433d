/*
 * Builds the set of refusal codes that ConsentRejection::fromStatus consults once its more
 * specific cases have failed.
 */
#include "consent/ConsentCodes.h"

namespace ruzovired {

const std::set<std::string, std::less<>>& ConsentCodes::selfExplaining() {
    // std::less<> lets a std::string_view be looked up without building a string.
    static const std::set<std::string, std::less<>> codes = {
        std::string(recordingDisabled),
        std::string(readOnlySeat),
        "authorization_required",
        "authorization_invalid",
        "authorization_expired",
        "attendee_set_changed",
        "authorization_meeting_mismatch",
        "recording_revoked",
        "not_elected",
        "no_authorization",
    };
    return codes;
}

}  // namespace ruzovired
