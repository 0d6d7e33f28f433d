#pragma once

#include <stop_token>

#include "auth/HTTPResponse.h"
#include "auth/URLRequest.h"

namespace ruzovired {

// The one road from the client to the network: a finished request in, an HTTP answer of any status
// out. Throws TransportError when no HTTP answer was obtained, and CancellationError when a stop
// was requested before or during the transfer. No retries happen here.
class HTTPTransport {
  public:
    virtual ~HTTPTransport() = default;
    virtual HTTPResponse send(const URLRequest& request, std::stop_token stop = {}) = 0;
};

}  // namespace ruzovired
