#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

namespace ruzovired {

// One libcurl easy handle whose body goes to a sink, capped at `limit` bytes (by Content-Length or
// as it arrives), and which ends once the stop token fires (checked at least once a second). The
// caller sets the address and everything else on `handle()`, then performs, on one thread. libcurl
// is initialised once per process, on first use. Neither copied nor moved: libcurl holds its address.
class CappedCurlTransfer {
  public:
    // What receives the body as it arrives, in order; false stops the transfer.
    using Sink = std::function<bool(std::string_view chunk)>;

    CappedCurlTransfer(std::uint64_t limit, Sink sink, std::stop_token stop);
    CappedCurlTransfer(const CappedCurlTransfer&) = delete;
    CappedCurlTransfer& operator=(const CappedCurlTransfer&) = delete;

    // Null when libcurl could not make a handle; then nothing else may be called.
    CURL* handle() const { return easy_.get(); }
    CURLcode perform();

    // Whether the body ran past the limit.
    bool tooLarge() const { return tooLarge_ || result_ == CURLE_FILESIZE_EXCEEDED; }
    // Whether the sink stopped the transfer.
    bool sinkRefused() const { return sinkRefused_; }
    long responseCode() const;
    // The body's length as the server declared it; nothing when it declared none.
    std::optional<std::uint64_t> declaredLength() const;

  private:
    static size_t write(char* data, size_t size, size_t count, void* context);
    static int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    std::uint64_t limit_;
    Sink sink_;
    std::stop_token stop_;
    std::uint64_t received_ = 0;
    bool tooLarge_ = false;
    bool sinkRefused_ = false;
    CURLcode result_ = CURLE_OK;
    std::unique_ptr<CURL, EasyDeleter> easy_;
};

}  // namespace ruzovired
