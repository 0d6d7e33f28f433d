/*
 * Maps each endpoint case to its name, HTTP method and path through one constant table, and builds
 * request URLs from it. The numeric value of a case is its index into that table, so the enum and
 * the rows must change together. url() takes the path, fills in its placeholder and joins the
 * result to the base URL.
 */
#include "auth/RuzoviredEndpoint.h"

#include <utility>

#include "support/Url.h"

namespace ruzovired {

namespace {

// The views point at string literals, so name(), method() and path() can return them without
// copying or lifetime concerns.
struct Row {
    std::string_view name;
    std::string_view method;
    std::string_view path;
};

// In declaration order of the cases.
constexpr std::array<Row, RuzoviredEndpoint::caseCount> kTable = {{
    {"registerDevice", "POST", "/api/ruzovired/devices"},
    {"meetings", "GET", "/api/ruzovired/meetings"},
    {"ingest", "POST", "/api/ruzovired/ingest"},
    {"recordings", "POST", "/api/ruzovired/recordings"},
    {"recordingsPoll", "GET", "/api/ruzovired/recordings"},
    {"recordingAuthorization", "POST", "/api/ruzovired/recording-authorization"},
    {"revokeRecordingAuthorization", "POST", "/api/ruzovired/recording-authorization/revoke"},
    {"markRecordingDiscarded", "POST", "/api/ruzovired/recording-authorization/discard"},
    {"audioPresign", "POST", "/api/ruzovired/audio/presign"},
    {"audioFinalize", "POST", "/api/ruzovired/audio/finalize"},
    {"transcriptDeliveries", "GET", "/api/ruzovired/transcripts"},
    {"ackTranscriptDelivery", "POST", "/api/ruzovired/transcripts"},
    {"revocationTombstones", "GET", "/api/ruzovired/revocations"},
    {"mintAdhocMeeting", "POST", "/api/ruzovired/meetings/adhoc"},
    {"closeAdhocMeeting", "PATCH", "/api/ruzovired/meetings/adhoc"},
    {"classifyAdhocMeeting", "PATCH", "/api/ruzovired/meetings/adhoc"},
    {"abortAdhocMeeting", "DELETE", "/api/ruzovired/meetings/adhoc"},
    {"deals", "GET", "/api/ruzovired/deals"},
    {"deviceStatus", "GET", "/api/ruzovired/devices"},
    {"itemAction", "POST", "/api/ruzovired/items"},
    {"calendars", "GET", "/api/ruzovired/calendars"},
    {"updateCalendar", "PUT", "/api/ruzovired/calendars/{id}"},
    {"resetCalendars", "POST", "/api/ruzovired/calendars/reset"},
    {"calendarVisibilityImpact", "GET", "/api/ruzovired/calendars/{id}/visibility-impact"},
    {"hideMeeting", "POST", "/api/ruzovired/meetings/{id}/hide"},
    {"restoreMeeting", "DELETE", "/api/ruzovired/meetings/{id}/hide"},
    {"hiddenMeetings", "GET", "/api/ruzovired/meetings/hidden"},
}};

// Turns each index 0 to N-1 into the case with that value, which holds only while the enum numbers
// its cases from zero without gaps.
template <std::size_t... I>
constexpr std::array<RuzoviredEndpoint, sizeof...(I)> makeAllCases(std::index_sequence<I...>) {
    return {RuzoviredEndpoint(static_cast<RuzoviredEndpoint::Case>(I))...};
}

// Resumes the search after the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty: an empty match would be found again after each
// insertion and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

const std::array<RuzoviredEndpoint, RuzoviredEndpoint::caseCount>& RuzoviredEndpoint::allCases() {
    // Built at compile time and static, so the returned reference stays valid for the whole run.
    static constexpr auto cases = makeAllCases(std::make_index_sequence<caseCount>{});
    return cases;
}

std::string_view RuzoviredEndpoint::name() const {
    return kTable[value_].name;
}

std::string_view RuzoviredEndpoint::path() const {
    return kTable[value_].path;
}

std::string_view RuzoviredEndpoint::method() const {
    return kTable[value_].method;
}

std::string RuzoviredEndpoint::encodePathID(std::string_view id) {
    return percentEncodePathSegment(id);
}

// Encoding happens before insertion, so an id cannot add path segments: updateCalendar with "a/b"
// gives "/api/ruzovired/calendars/a%2Fb". A path without the placeholder passes through unchanged.
Url RuzoviredEndpoint::url(const Url& baseURL, const std::optional<std::string>& pathID) const {
    std::string path(this->path());
    // Without an id the placeholder stays, its braces escaped so the URL is still well formed.
    replaceAll(path, pathIDPlaceholder, pathID ? encodePathID(*pathID) : "%7Bid%7D");
    return joinURL(baseURL, path);
}

}  // namespace ruzovired
