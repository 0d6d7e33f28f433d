/*
 * Fetches the feed and then its signature, and hands the feed's bytes to the parser only after the
 * key has accepted them unchanged. Both transfers share one helper that collects the body in
 * memory under a size limit, and signatureURL() derives the second address from the first.
 */
#include "updates/UpdateFeedFetcher.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "support/ByteViews.h"
#include "updates/CurlUpdateFetch.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

struct UpdateURLHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::string fetchUpdateDocument(const std::string& url, std::size_t limit, std::stop_token stop) {
    std::string body;
    curlUpdateFetch(
        url, limit,
        [&body](std::string_view chunk) {
            body.append(chunk);
            return true;
        },
        std::move(stop));
    return body;
}

}  // namespace

// The path is read and written back without decoding or encoding, so escapes such as %20 survive.
// "/feed.xml?a=1#top" becomes "/feed.xml.sig?a=1"; appending to the whole address would put ".sig"
// behind the query.
std::string UpdateFeedFetcher::signatureURL(const Url& feedURL) {
    const std::unique_ptr<CURLU, UpdateURLHandleDeleter> handle(curl_url());
    char* path = nullptr;
    char* whole = nullptr;
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, feedURL.string().c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle.get(), CURLUPART_PATH, &path, 0) != CURLUE_OK) {
        throw UpdateFetchError(UpdateFetchError::RefusedURL{feedURL.string()});
    }
    // Copied so that libcurl's buffer can go back through curl_free.
    const std::string signedPath = std::string(path) + ".sig";
    curl_free(path);
    if (curl_url_set(handle.get(), CURLUPART_PATH, signedPath.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK ||
        curl_url_get(handle.get(), CURLUPART_URL, &whole, 0) != CURLUE_OK) {
        throw UpdateFetchError(UpdateFetchError::RefusedURL{feedURL.string()});
    }
    std::string result(whole);
    curl_free(whole);
    return result;
}

UpdateFeed UpdateFeedFetcher::fetch(std::stop_token stop) const {
    const std::string feed = fetchUpdateDocument(feedURL_.string(), feedLimit, stop);
    const std::string signatureText = fetchUpdateDocument(signatureURL(feedURL_), signatureLimit, stop);
    const auto signature = UpdatePublicKey::decodeSignature(signatureText);
    if (!signature) {
        throw UpdateVerificationError(
            UpdateVerificationError::MalformedSignature{UpdateVerificationError::Subject::feed});
    }
    // verify() leaves by exception when the signature does not hold, so parse() is then not
    // reached.
    key_.verify(asBytes(feed), *signature, UpdateVerificationError::Subject::feed);
    return UpdateFeed::parse(feed);
}

}  // namespace ruzovired
