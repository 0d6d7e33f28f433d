#pragma once

#include "auth/HTTPTransport.h"
#include "configuration/DevelopmentTrust.h"

namespace ruzovired {

// The production transport on libcurl: one transfer per send on the calling thread. Peer
// verification is on, redirects are never followed (a 3xx is an answer like any other), and plain
// http goes only to a loopback address, never through a proxy. Each request has its idle limit and,
// besides it, its deadline for the whole exchange; either ends it with the time-out error. A request
// whose idle limit or deadline is not a number, not positive or longer than a day is refused before
// sending, as a malformed one is.
// An https peer that the development trust covers is verified against that authority alone and is
// kept on the loopback as plain http is.
class URLSessionTransport final : public HTTPTransport {
  public:
    explicit URLSessionTransport(DevelopmentTrust trust = {});

    HTTPResponse send(const URLRequest& request, std::stop_token stop = {}) override;

  private:
    DevelopmentTrust trust_;
};

}  // namespace ruzovired
