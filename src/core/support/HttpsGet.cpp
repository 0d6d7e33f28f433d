/*
 * Checks the address and the stop token before any transfer is set up, then runs one capped
 * transfer that appends each chunk to a local string. What went wrong is sorted out afterwards in
 * a fixed order: cancelled, too large, any other curl error. An HTTP error status is not a failure
 * here; it comes back in the response with its body.
 */
#include "support/HttpsGet.h"

#include "support/CappedCurlTransfer.h"
#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired {

HttpsGet::Result HttpsGet::get(const std::string& url, const Options& options) {
    std::uint64_t refusedBytes = 0;
    return get(url, options, refusedBytes);
}

HttpsGet::Result HttpsGet::get(const std::string& url, const Options& options, std::uint64_t& refusedBytes) {
    const auto parsed = Url::parse(url);
    if (!parsed || asciiLowercase(parsed->scheme()) != "https") {
        return Failure::refusedURL;
    }
    if (options.stop.stop_requested()) {
        return Failure::cancelled;
    }
    std::string body;
    CappedCurlTransfer transfer(
        options.maxBytes,
        [&body](std::string_view chunk) {
            body.append(chunk);
            return true;
        },
        options.stop);
    CURL* handle = transfer.handle();
    if (handle == nullptr) {
        return Failure::transfer;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    // Redirect targets are not seen by the scheme check above, so curl needs its own limit for
    // them.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.timeout.count()));
    if (options.caFile) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile->c_str());
    }
    const CURLcode result = transfer.perform();
    // Asked before the size and the curl result, so a stop requested during the transfer is
    // reported as cancelled however the transfer ended.
    if (options.stop.stop_requested()) {
        return Failure::cancelled;
    }
    if (transfer.tooLarge()) {
        const auto declared = transfer.declaredLength();
        // With maxBytes 1000, a declared length of 5000 reports 5000; no declared length, or one
        // of 1000 or less, reports 1001.
        refusedBytes = declared && *declared > options.maxBytes ? *declared : options.maxBytes + 1;
        return Failure::tooLarge;
    }
    if (result != CURLE_OK) {
        return Failure::transfer;
    }
    return Response{transfer.responseCode(), std::move(body)};
}

}  // namespace ruzovired
