/*
 * Runs a libcurl transfer and hands its body to a sink piece by piece, within a byte limit. The
 * constructor registers two callbacks with the object's own address: one counts and forwards the
 * body, the other polls the stop token. Either can end the transfer from inside perform(); the
 * flags and the stored result then tell an oversized body from a refusal by the sink.
 */
#include "support/CappedCurlTransfer.h"

#include <mutex>

namespace ruzovired {
namespace {

CURL* newEasyHandle() {
    // The global set-up must come before the first handle, and call_once keeps two threads from
    // running it together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_easy_init();
}

}  // namespace

CappedCurlTransfer::CappedCurlTransfer(std::uint64_t limit, Sink sink, std::stop_token stop)
    : limit_(limit), sink_(std::move(sink)), stop_(std::move(stop)), easy_(newEasyHandle()) {
    CURL* easy = easy_.get();
    if (easy == nullptr) {
        return;
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit_));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CappedCurlTransfer::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Without this libcurl does not call the progress callback, and a stop request would go
    // unnoticed.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CappedCurlTransfer::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
}

CURLcode CappedCurlTransfer::perform() {
    result_ = curl_easy_perform(easy_.get());
    return result_;
}

long CappedCurlTransfer::responseCode() const {
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<std::uint64_t> CappedCurlTransfer::declaredLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
}

size_t CappedCurlTransfer::write(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<CappedCurlTransfer*>(context);
    const std::uint64_t length = size * count;
    // received_ never exceeds limit_, so the subtraction cannot wrap. With a limit of 10 and 8
    // received, a chunk of 3 is refused whole; returning 0 for it makes libcurl fail the transfer.
    if (length > transfer->limit_ - transfer->received_) {
        transfer->tooLarge_ = true;
        return 0;
    }
    transfer->received_ += length;
    if (!transfer->sink_(std::string_view(data, length))) {
        transfer->sinkRefused_ = true;
        return 0;
    }
    return length;
}

int CappedCurlTransfer::progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CappedCurlTransfer*>(context)->stop_.stop_requested() ? 1 : 0;
}

}  // namespace ruzovired
