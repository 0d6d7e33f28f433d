#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "meetings/hidden/MeetingHideError.h"
#include "meetings/hidden/MeetingHiding.h"

namespace ruzovired {

class APIError;
class OrvikAPIClient;
struct HTTPResponse;
struct RuzoviredRequest;

// The three hidden-meeting calls of the server. Each request carries no body and is tried once (no
// transient retries), so each call reaches the server once; ids reach the path only through the API
// client's path-id encoding. Keeps no state of its own and logs nothing: copies share the API
// client, and calls may run at the same time from any thread.
class MeetingHideClient final : public MeetingHiding {
  public:
    explicit MeetingHideClient(std::shared_ptr<OrvikAPIClient> api) : api_(std::move(api)) {}

    // malformedResponse unless the body is an object with a non-empty text "meetingId"; even then
    // the server may have hidden the meeting.
    MeetingHideReceipt hide(const std::string& externalId, std::stop_token stop = {}) const override;
    // The answer's body is not read.
    void restore(const std::string& meetingId, std::stop_token stop = {}) const override;
    // The elements that read, in the server's order; malformedResponse when the body is not a list.
    std::vector<HiddenMeeting> hiddenMeetings(std::stop_token stop = {}) const override;

    // A server code counts only with its own status (codes compared exactly); 429 is always a rate
    // limit; any other refusal is server(status); the API client's own failures are transport.
    static MeetingHideError translate(const APIError& error);

  private:
    HTTPResponse send(const RuzoviredRequest& request, std::stop_token stop) const;

    std::shared_ptr<OrvikAPIClient> api_;
};

}  // namespace ruzovired
