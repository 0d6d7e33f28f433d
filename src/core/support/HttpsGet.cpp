#include "support/HttpsGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired {
namespace {

struct HttpsGetTransfer {
    std::uint64_t limit = 0;
    std::string body;
    bool tooLarge = false;
    std::stop_token stop;
};

size_t keepHttpsBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<HttpsGetTransfer*>(context);
    const std::uint64_t length = size * count;
    if (length > transfer->limit - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

int checkHttpsGetStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpsGetTransfer*>(context)->stop.stop_requested() ? 1 : 0;
}

struct HttpsGetEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

HttpsGet::Result HttpsGet::get(const std::string& url, const Options& options) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const auto parsed = Url::parse(url);
    if (!parsed || asciiLowercase(parsed->scheme()) != "https") {
        return Failure::refusedURL;
    }
    if (options.stop.stop_requested()) {
        return Failure::cancelled;
    }
    const std::unique_ptr<CURL, HttpsGetEasyDeleter> easy(curl_easy_init());
    if (!easy) {
        return Failure::transfer;
    }
    HttpsGetTransfer transfer{options.maxBytes, {}, false, options.stop};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keepHttpsBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkHttpsGetStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    if (options.caFile) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile->c_str());
    }
    const CURLcode result = curl_easy_perform(handle);
    if (options.stop.stop_requested()) {
        return Failure::cancelled;
    }
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        return Failure::tooLarge;
    }
    if (result != CURLE_OK) {
        return Failure::transfer;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return Response{status, std::move(transfer.body)};
}

}  // namespace ruzovired
