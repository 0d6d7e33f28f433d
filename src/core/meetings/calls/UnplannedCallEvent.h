#pragma once

#include <string>
#include <utility>
#include <variant>

#include "meetings/calls/ConferencingPlatform.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the unplanned-call detector tells the application: a call offered (by a conferencing
// application or a browser, with or without a promoted meeting) or the offered call's end. A value.
class UnplannedCallEvent {
  public:
    struct CallDetected {
        ConferencingPlatform platform;
        Uuid callId;
        friend bool operator==(const CallDetected&, const CallDetected&) = default;
    };
    struct MeetingJoined {
        ConferencingPlatform platform;
        std::string meetingExternalId;
        Uuid callId;
        friend bool operator==(const MeetingJoined&, const MeetingJoined&) = default;
    };
    struct BrowserCallDetected {
        Uuid callId;
        friend bool operator==(const BrowserCallDetected&, const BrowserCallDetected&) = default;
    };
    struct BrowserMeetingJoined {
        std::string meetingExternalId;
        Uuid callId;
        friend bool operator==(const BrowserMeetingJoined&, const BrowserMeetingJoined&) = default;
    };
    struct CallEnded {
        Uuid callId;
        friend bool operator==(const CallEnded&, const CallEnded&) = default;
    };
    using Payload =
        std::variant<CallDetected, MeetingJoined, BrowserCallDetected, BrowserMeetingJoined, CallEnded>;

    template <class T>
    requires std::is_constructible_v<Payload, T&&> UnplannedCallEvent(
        T&& payload)  // NOLINT(google-explicit-constructor)
        : payload_(std::forward<T>(payload)) {}

    const Payload& payload() const { return payload_; }
    // The call the event is about.
    Uuid callId() const {
        return std::visit([](const auto& event) { return event.callId; }, payload_);
    }

    friend bool operator==(const UnplannedCallEvent&, const UnplannedCallEvent&) = default;

  private:
    Payload payload_;
};

}  // namespace ruzovired
