#include "updates/CurlUpdateFetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "configuration/AppEnvironment.h"
#include "support/CancellationError.h"
#include "support/CurlLoopbackPin.h"
#include "support/Text.h"
#include "support/Url.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

constexpr long kUpdateFetchIdleSeconds = 60;
constexpr long kUpdateFetchMaxRedirects = 5;

struct UpdateFetchTransfer {
    const UpdateFetchSink* sink = nullptr;
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    std::stop_token stop;
};

size_t passUpdateBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<UpdateFetchTransfer*>(context);
    const std::uint64_t length = size * count;
    if (length > transfer->limit - transfer->received) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->received += length;
    if (!(*transfer->sink)(std::string_view(data, length))) {
        transfer->sinkRefused = true;
        return 0;
    }
    return length;
}

int checkUpdateFetchStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<UpdateFetchTransfer*>(context)->stop.stop_requested() ? 1 : 0;
}

struct UpdateFetchEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

UpdateFetchError failureOf(CURLcode result, const std::string& url, const UpdateFetchTransfer& transfer,
                           long status) {
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        return UpdateFetchError(UpdateFetchError::TooLarge{url, transfer.limit});
    }
    switch (result) {
        case CURLE_HTTP_RETURNED_ERROR:
            return UpdateFetchError(UpdateFetchError::HTTPStatus{url, static_cast<int>(status)});
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The first address was checked already: only a redirect can bring another scheme.
            return UpdateFetchError(UpdateFetchError::RefusedRedirect{url});
        case CURLE_TOO_MANY_REDIRECTS:
            return UpdateFetchError(UpdateFetchError::TooManyRedirects{url});
        default:
            return UpdateFetchError(UpdateFetchError::Unreachable{
                url, transfer.sinkRefused ? "the download couldn't be stored" : curl_easy_strerror(result)});
    }
}

void configureUpdateFetch(CURL* handle, const std::string& url, UpdateFetchTransfer& transfer) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kUpdateFetchMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kUpdateFetchIdleSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kUpdateFetchIdleSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, passUpdateBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkUpdateFetchStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
}

}  // namespace

void curlUpdateFetch(const std::string& url, std::uint64_t limit, const UpdateFetchSink& sink,
                     std::stop_token stop) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    const auto parsed = Url::parse(url);
    const std::string scheme = parsed ? asciiLowercase(parsed->scheme()) : std::string();
    const bool loopbackHTTP = scheme == "http" && isLoopbackHost(parsed->host());
    if (scheme != "https" && !loopbackHTTP) {
        throw UpdateFetchError(UpdateFetchError::RefusedURL{url});
    }
    const std::unique_ptr<CURL, UpdateFetchEasyDeleter> easy(curl_easy_init());
    if (!easy) {
        throw UpdateFetchError(UpdateFetchError::Unreachable{url, "curl_easy_init failed"});
    }
    UpdateFetchTransfer transfer{&sink, limit, 0, false, false, stop};
    configureUpdateFetch(easy.get(), url, transfer);
    CurlLoopbackPin loopbackPin;
    if (loopbackHTTP) {
        loopbackPin.apply(easy.get(), *parsed);
    }
    const CURLcode result = curl_easy_perform(easy.get());
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        throw failureOf(result, url, transfer, status);
    }
    if (status < 200 || status > 299) {
        throw UpdateFetchError(UpdateFetchError::HTTPStatus{url, static_cast<int>(status)});
    }
}

}  // namespace ruzovired
