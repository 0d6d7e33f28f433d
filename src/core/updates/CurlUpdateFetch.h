#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ruzovired {

// What receives the body as it arrives, in order; returns false to stop the transfer (a failed
// write, say), which then ends in Unreachable with the detail it set.
using UpdateFetchSink = std::function<bool(std::string_view chunk)>;

// One GET of an update document on libcurl, on the calling thread. Only https, or plain http to a
// loopback host (pinned there, never through a proxy); peer verification on; redirects followed
// only to https, at most 5; 60 s without progress ends it, and so does the deadline of the whole
// fetch (by default updateFetchDeadline(limit)); a body longer than `limit` bytes ends it. A status
// outside 2xx is a failure. Throws UpdateFetchError, or CancellationError once the stop token fires
// (checked at least once a second).
void curlUpdateFetch(const std::string& url, std::uint64_t limit, const UpdateFetchSink& sink,
                     std::stop_token stop = {},
                     std::optional<std::chrono::milliseconds> deadline = std::nullopt);

// How long a whole fetch of at most `limit` bytes may take: two minutes, and the limit at 16 KiB a
// second on top, so that a slow but moving line still brings a large archive while a server that
// drips its answer cannot hold the fetch for longer.
std::chrono::milliseconds updateFetchDeadline(std::uint64_t limit);

}  // namespace ruzovired
