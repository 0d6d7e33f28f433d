#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "meetings/clients/RuzoviredDeal.h"

namespace ruzovired {

class OrvikAPIClient;

// Fetches the workspace's deals with one GET and checks every row strictly: one bad row refuses the
// whole list. Keeps no state of its own: copies share the API client, and calls may run at the same
// time from any thread. Fails with AdhocMeetingError (the API client's refusals translated as the
// ad-hoc meeting client does, or malformedResponse naming what was wrong with the body), or with a
// failure that is not the API client's own (CancellationError when `stop` is requested) unchanged.
class RuzoviredDealsClient {
  public:
    explicit RuzoviredDealsClient(std::shared_ptr<OrvikAPIClient> api) : api_(std::move(api)) {}

    // The deals in the server's order.
    std::vector<RuzoviredDeal> list(std::stop_token stop = {}) const;

  private:
    std::shared_ptr<OrvikAPIClient> api_;
};

}  // namespace ruzovired
