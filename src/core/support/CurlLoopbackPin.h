#pragma once

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "support/Url.h"

namespace ruzovired {

// Keeps a plain-http transfer on the loopback: no proxy ever sees it, a name under "localhost" is
// pinned to the loopback addresses, and the socket callback refuses any other address. Every libcurl
// client of the core applies it to its http transfers, so the rule lives once. Owns the pinned name
// list, which libcurl reads until the transfer ends: keep it alive as long as the easy handle runs.
// Used on one thread at a time, like the handle.
class CurlLoopbackPin {
  public:
    // Applies the restriction to the handle for the URL's host and port.
    void apply(CURL* easy, const Url& url);

  private:
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, ListDeleter> resolve_;
};

}  // namespace ruzovired
