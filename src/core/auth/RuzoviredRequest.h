#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "auth/RuzoviredEndpoint.h"

namespace ruzovired {

// Describes one request to the workspace server; nothing is validated here. An id given for an
// endpoint without "{id}" is ignored, and an endpoint with "{id}" but no id keeps the placeholder
// (escaped) in its path.
struct RuzoviredRequest {
    using Query = std::map<std::string, std::string>;
    using Headers = std::map<std::string, std::string>;

    explicit RuzoviredRequest(RuzoviredEndpoint endpoint, std::optional<std::string> pathID = std::nullopt,
                              std::optional<std::string> body = std::nullopt, Query query = {},
                              Headers headers = {}, bool isRecordingStart = false,
                              bool retriesTransientFailures = true)
        : endpoint(endpoint),
          body(std::move(body)),
          query(std::move(query)),
          headers(std::move(headers)),
          isRecordingStart(isRecordingStart),
          retriesTransientFailures(retriesTransientFailures),
          pathID(std::move(pathID)) {}

    RuzoviredEndpoint endpoint;
    // JSON bytes when present.
    std::optional<std::string> body;
    Query query;
    Headers headers;
    // Starts a recording: passes the throttle ahead of waiting requests.
    bool isRecordingStart;
    // Whether the client's transient-retry budget applies; when false the request is tried once.
    bool retriesTransientFailures;
    std::optional<std::string> pathID;

    friend bool operator==(const RuzoviredRequest&, const RuzoviredRequest&) = default;
};

}  // namespace ruzovired
