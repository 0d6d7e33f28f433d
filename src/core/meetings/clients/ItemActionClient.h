#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "meetings/clients/ItemActing.h"

namespace ruzovired {

class OrvikAPIClient;

// Posts item actions to the server, one request per action; the answer's body is not read. Keeps no
// state of its own: copies share the API client, and calls may run at the same time from any
// thread. Every failure of the API client (APIError, CancellationError) reaches the caller
// unchanged; a body that cannot be written as JSON fails with APIError::badRequest before anything
// is sent.
class ItemActionClient final : public ItemActing {
  public:
    explicit ItemActionClient(std::shared_ptr<OrvikAPIClient> api) : api_(std::move(api)) {}

    void done(const Whisper::Ref& ref, const std::optional<std::string>& meetingExternalId,
              std::stop_token stop) const override;
    void snooze(const Whisper::Ref& ref, std::chrono::system_clock::time_point until,
                const std::optional<std::string>& meetingExternalId, std::stop_token stop) const override;

    // {"action", "ref": {"taskId"|"signalId"}, "until"? (UTC with milliseconds), "meetingExternalId"?}
    // as compact JSON; APIError::badRequest("item action: body encoding failed") when a text is not
    // UTF-8 (sending it repaired would name another item).
    static std::string body(const Whisper::Ref& ref, std::string_view action,
                            const std::optional<std::chrono::system_clock::time_point>& until,
                            const std::optional<std::string>& meetingExternalId);

  private:
    void post(const std::string& body, std::stop_token stop) const;

    std::shared_ptr<OrvikAPIClient> api_;
};

}  // namespace ruzovired
