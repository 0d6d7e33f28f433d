#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ruzovired {

// What receives the body as it arrives, in order; returns false to stop the transfer (a failed
// write, say), which then ends in Unreachable with the detail it set.
using UpdateFetchSink = std::function<bool(std::string_view chunk)>;

// One GET of an update document on libcurl, on the calling thread. Only https, or plain http to a
// loopback host (pinned there, never through a proxy); peer verification on; redirects followed
// only to https, at most 5; 60 s without progress ends it; a body longer than `limit` bytes ends
// it. A status outside 2xx is a failure. Throws UpdateFetchError, or CancellationError once the
// stop token fires (checked at least once a second).
void curlUpdateFetch(const std::string& url, std::uint64_t limit, const UpdateFetchSink& sink,
                     std::stop_token stop = {});

}  // namespace ruzovired
