#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/HTTPTransport.h"
#include "auth/TransportError.h"

namespace ruzovired {

// Test double of the transport: hands out scripted outcomes in order, then a fixed one, and keeps
// every request it was given.
class StubTransport final : public HTTPTransport {
  public:
    using Outcome = std::variant<HTTPResponse, TransportError>;

    explicit StubTransport(Outcome fallback = HTTPResponse{200, "{}", {}});

    void enqueue(Outcome outcome);
    void setFallback(Outcome outcome);

    HTTPResponse send(const URLRequest& request, std::stop_token stop = {}) override;

    std::vector<URLRequest> requests() const;
    std::size_t requestCount() const;
    // Requests whose URL path contains the text.
    std::size_t requestCount(std::string_view pathContaining) const;

  private:
    mutable std::mutex mutex_;
    std::deque<Outcome> queue_;
    Outcome fallback_;
    std::vector<URLRequest> requests_;
};

}  // namespace ruzovired
