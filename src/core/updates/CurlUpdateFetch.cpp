/*
 * Downloads one address through libcurl into the caller's sink and turns every unsuccessful end
 * into an exception. The address is checked before a transfer is created; the handle is then
 * configured, pinned for loopback http, and run. Afterwards cancellation is looked at first, then
 * curl's result, then the status. The transfer object carries the size limit, the sink and the
 * stop token, and failureOf() asks it why the transfer ended.
 */
#include "updates/CurlUpdateFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>

#include "configuration/AppEnvironment.h"
#include "support/CancellationError.h"
#include "support/CappedCurlTransfer.h"
#include "support/CurlLoopbackPin.h"
#include "support/Text.h"
#include "support/Url.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

constexpr long kUpdateFetchIdleSeconds = 60;
constexpr long kUpdateFetchMaxRedirects = 5;
constexpr std::chrono::seconds kUpdateFetchDeadlineBase{120};
constexpr std::uint64_t kUpdateFetchSlowestBytesPerSecond = 16 * 1024;

UpdateFetchError failureOf(CURLcode result, const std::string& url, std::uint64_t limit,
                           const CappedCurlTransfer& transfer) {
    // The transfer's own flag comes first because curl's result code does not name the caller's
    // size limit. Every error carries the address first asked for, even after redirects.
    if (transfer.tooLarge()) {
        return UpdateFetchError(UpdateFetchError::TooLarge{url, limit});
    }
    switch (result) {
        case CURLE_HTTP_RETURNED_ERROR:
            return UpdateFetchError(
                UpdateFetchError::HTTPStatus{url, static_cast<int>(transfer.responseCode())});
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The first address was checked already: only a redirect can bring another scheme.
            return UpdateFetchError(UpdateFetchError::RefusedRedirect{url});
        case CURLE_TOO_MANY_REDIRECTS:
            return UpdateFetchError(UpdateFetchError::TooManyRedirects{url});
        default:
            return UpdateFetchError(UpdateFetchError::Unreachable{url, transfer.sinkRefused()
                                                                           ? "the download couldn't be stored"
                                                                           : curl_easy_strerror(result)});
    }
}

void configureUpdateFetch(CURL* handle, const std::string& url, std::chrono::milliseconds deadline) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Plain http is allowed here for the loopback case, which curlUpdateFetch() has already
    // checked; redirects get the narrower list below.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kUpdateFetchMaxRedirects);
    // Makes curl fail on statuses of 400 and above instead of handing the error page to the sink
    // as if it were the update.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kUpdateFetchIdleSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kUpdateFetchIdleSeconds);
    // Curl takes a timeout of 0 as no timeout at all, so a zero or negative deadline is raised to
    // 1 ms.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, deadline.count())));
}

}  // namespace

std::chrono::milliseconds updateFetchDeadline(std::uint64_t limit) {
    // Whole seconds only: a limit of 100 MiB gives 6400 s, so 6520 s in all, and a limit under 16
    // KiB adds nothing to the 120 s.
    const auto atSlowestRate = std::chrono::seconds(limit / kUpdateFetchSlowestBytesPerSecond);
    return std::chrono::duration_cast<std::chrono::milliseconds>(kUpdateFetchDeadlineBase + atSlowestRate);
}

// The sink may already have received part of the body when this throws, so the caller must discard
// what it stored unless the call returns normally.
void curlUpdateFetch(const std::string& url, std::uint64_t limit, const UpdateFetchSink& sink,
                     std::stop_token stop, std::optional<std::chrono::milliseconds> deadline) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    const auto parsed = Url::parse(url);
    // An address that can't be parsed gets an empty scheme and is refused below; the scheme test
    // before isLoopbackHost() keeps `parsed` from being dereferenced then.
    const std::string scheme = parsed ? asciiLowercase(parsed->scheme()) : std::string();
    const bool loopbackHTTP = scheme == "http" && isLoopbackHost(parsed->host());
    if (scheme != "https" && !loopbackHTTP) {
        throw UpdateFetchError(UpdateFetchError::RefusedURL{url});
    }
    CappedCurlTransfer transfer(limit, sink, stop);
    if (transfer.handle() == nullptr) {
        throw UpdateFetchError(UpdateFetchError::Unreachable{url, "curl_easy_init failed"});
    }
    configureUpdateFetch(transfer.handle(), url, deadline.value_or(updateFetchDeadline(limit)));
    CurlLoopbackPin loopbackPin;
    if (loopbackHTTP) {
        loopbackPin.apply(transfer.handle(), *parsed);
    }
    const CURLcode result = transfer.perform();
    // Checked before the result, since a stopped transfer would otherwise be reported as a failed
    // one. A stop that arrives just as the body is complete also counts as cancellation.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (result != CURLE_OK) {
        throw failureOf(result, url, limit, transfer);
    }
    const long status = transfer.responseCode();
    // Catches what curl accepts as success but is no document, such as a 304.
    if (status < 200 || status > 299) {
        throw UpdateFetchError(UpdateFetchError::HTTPStatus{url, static_cast<int>(status)});
    }
}

}  // namespace ruzovired
