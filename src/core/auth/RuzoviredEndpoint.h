#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

class Url;

// The closed table of the workspace server's endpoints. The case, not the path or the method, is
// the identity of an endpoint.
class RuzoviredEndpoint {
  public:
    enum Case : std::uint8_t {
        registerDevice,
        meetings,
        ingest,
        recordings,
        recordingsPoll,
        recordingAuthorization,
        revokeRecordingAuthorization,
        markRecordingDiscarded,
        audioPresign,
        audioFinalize,
        transcriptDeliveries,
        ackTranscriptDelivery,
        revocationTombstones,
        mintAdhocMeeting,
        closeAdhocMeeting,
        classifyAdhocMeeting,
        abortAdhocMeeting,
        deals,
        deviceStatus,
        itemAction,
        calendars,
        updateCalendar,
        resetCalendars,
        calendarVisibilityImpact,
        hideMeeting,
        restoreMeeting,
        hiddenMeetings,
    };
    static constexpr std::size_t caseCount = 27;

    static constexpr std::string_view prefix = "/api/ruzovired";
    static constexpr std::string_view pathIDPlaceholder = "{id}";

    constexpr RuzoviredEndpoint(Case value) : value_(value) {}  // NOLINT: a case is an endpoint

    static const std::array<RuzoviredEndpoint, caseCount>& allCases();

    constexpr Case value() const { return value_; }
    // The case name, for logs.
    std::string_view name() const;
    // The whole path, "{id}" left in place.
    std::string_view path() const;
    std::string_view method() const;
    // Whether the device id and device secret go with the request.
    bool requiresDeviceProof() const { return value_ != registerDevice; }

    // Percent-encodes every byte outside the unreserved characters; an id "." or ".." is encoded
    // too, so an outside id can never step out of its path segment.
    static std::string encodePathID(std::string_view id);
    // The base URL's scheme, host and port with this endpoint's path (the base's own path dropped);
    // "{id}" replaced by the encoded identifier when one is given.
    Url url(const Url& baseURL, const std::optional<std::string>& pathID = std::nullopt) const;

    friend constexpr bool operator==(RuzoviredEndpoint a, RuzoviredEndpoint b) {
        return a.value_ == b.value_;
    }

  private:
    Case value_;
};

}  // namespace ruzovired

template <>
struct std::hash<ruzovired::RuzoviredEndpoint> {
    std::size_t operator()(ruzovired::RuzoviredEndpoint e) const noexcept { return e.value(); }
};
