/*
 * Sends one HTTP request through libcurl and blocks until it has an answer, an error or a stop
 * request. send() refuses unusable input before it creates a handle, sets up an easy handle, and
 * lets perform() drive it while callbacks fill a Transfer on send()'s stack. Afterwards the
 * outcome is judged in a fixed order: cancellation, oversized body, libcurl error, missing status,
 * answer. Error statuses such as 500 are returned as answers, not thrown.
 */
#include "auth/URLSessionTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "auth/TransportError.h"
#include "auth/Utf8.h"
#include "configuration/AppEnvironment.h"
#include "support/CancellationError.h"
#include "support/CurlLoopbackPin.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

// The loading-system codes the rest of the client reasons about.
constexpr int kBadURL = -1000;
constexpr int kTimedOut = -1001;
constexpr int kUnsupportedURL = -1002;
constexpr int kCannotFindHost = -1003;
constexpr int kCannotConnectToHost = -1004;
constexpr int kNetworkConnectionLost = -1005;
constexpr int kSecureConnectionFailed = -1200;
constexpr int kServerCertificateUntrusted = -1202;

// TransportError compares this text literally in timedOut() and refusedBeforeSending(), so its
// form and the codes must stay in step with them.
std::string codeText(int code) {
    return "URLError." + std::to_string(code);
}

TransportError neverLanded(int code) {
    return TransportError::unreachable(codeText(code));
}

// The choice between neverLanded() and noResponse matters to TokenRefresher, which gives up at
// once on the first and may send the token again on the second.
TransportError classifyCurlCode(CURLcode result) {
    switch (result) {
        case CURLE_URL_MALFORMAT:
            return neverLanded(kBadURL);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return neverLanded(kUnsupportedURL);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return neverLanded(kCannotFindHost);
        case CURLE_COULDNT_CONNECT:
            return neverLanded(kCannotConnectToHost);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return neverLanded(kSecureConnectionFailed);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return neverLanded(kServerCertificateUntrusted);
        // libcurl uses this one code for a time-out while connecting and for one after sending, so
        // it cannot prove that the request stayed unsent.
        case CURLE_OPERATION_TIMEDOUT:
            return TransportError::noResponse(codeText(kTimedOut));
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return TransportError::noResponse(codeText(kNetworkConnectionLost));
        default:
            return TransportError::noResponse(curl_easy_strerror(result));
    }
}

std::string asciiLowercase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lowered;
}

// Every answer this transport carries is a JSON document of a few kilobytes; a body past this is
// no answer of the service and would only exhaust memory.
constexpr std::size_t kAnswerBodyLimit = 16 * 1024 * 1024;

// What one transfer collects, and what its callbacks need to know.
struct Transfer {
    std::stop_token stop;
    std::string body;
    HTTPResponse::Headers headers;
    bool bodyTooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    // The subtraction cannot wrap, since the body never grows past the limit. With 100 bytes of
    // room left, a chunk of 100 is taken, while one of 101 sets the flag and stops the transfer.
    if (size * count > kAnswerBodyLimit - transfer->body.size()) {
        transfer->bodyTooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->body.append(data, size * count);
    return size * count;
}

// Names that differ only in ASCII letter case share one entry under the first spelling: Vary with
// a, followed by vary with b, ends as Vary with "a, b". A header whose name or value is not valid
// UTF-8 is dropped without failing the answer.
void addHeader(HTTPResponse::Headers& headers, std::string name, std::string value) {
    if (!isValidUtf8(name) || !isValidUtf8(value)) {
        return;
    }
    const auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& entry) {
        return asciiLowercase(entry.first) == asciiLowercase(name);
    });
    if (same == headers.end()) {
        headers.emplace(std::move(name), std::move(value));
    } else {
        same->second += ", " + value;
    }
}

// Strips the line ending too, which libcurl passes along with the header line. A text of blanks
// alone becomes empty.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

size_t collectHeader(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new status line: only the final answer's headers count (not those of a 100 Continue).
        transfer->headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        addHeader(transfer->headers, std::string(line.substr(0, colon)),
                  std::string(trimBlanks(line.substr(colon + 1))));
    }
    return size * count;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// A line break would start a header line of its own, and a NUL would cut the text short where it
// is passed as a C string. The explicit length of 3 keeps the NUL in the search set.
bool hasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

HeaderList headerList(const URLRequest& request) {
    curl_slist* list = nullptr;
    const auto append = [&](const std::string& line) {
        // libcurl copies the line. On failure it returns null and leaves the old list intact, so
        // the list is freed here before throwing, as no HeaderList owns it yet.
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = grown;
    };
    for (const auto& [name, value] : request.headers) {
        // An empty value is written "Name;" so that libcurl sends it instead of dropping it.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // libcurl would otherwise add a form content type to a POST and wait for 100 Continue.
    if (!request.header("Content-Type")) {
        // A name with a colon and nothing after it tells libcurl to leave that header out.
        append("Content-Type:");
    }
    append("Expect:");
    return HeaderList(list);
}

// A GET with a body is set up as a post whose method name is then replaced by GET. A DELETE
// without a body only has its name replaced, and a PUT without one sends an empty body of size 0.
void setMethodAndBody(CURL* easy, const URLRequest& request) {
    const std::string& method = request.method;
    if (method == "GET" && !request.body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    if (request.body || method == "POST" || method == "PUT" || method == "PATCH") {
        const std::string& body = request.body ? *request.body : std::string();
        // The size must be set before CURLOPT_COPYPOSTFIELDS, which copies that many bytes at
        // once. This keeps NUL bytes in the body, and the copy is needed because the local body
        // ends with this block.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    if (method != "POST") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer on a multi handle of its own so that a stop request wakes the wait at once
// (the progress callback alone is called only about once a second while the line is idle).
CURLcode perform(CURL* easy, const std::stop_token& stop) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode result = CURLE_OK;
    {
        // The inner block ends this callback's life before the multi handle is cleaned up, and its
        // destructor waits for a call running on another thread. If the stop came earlier, the
        // callback runs right here and the wakeup makes the next poll return at once.
        const std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
            if (stop.stop_requested()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            // A result set by the loop stands; otherwise the finished transfer's own code, which
            // may be an error, is taken.
            if (message->msg == CURLMSG_DONE && result == CURLE_OK) {
                result = message->data.result;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// The longest idle limit or deadline a request may ask for. A limit that is not a number, not
// positive or beyond this one is refused before anything is sent: converting it to libcurl's whole
// seconds and milliseconds would not be defined.
constexpr double kLongestTimeLimitSeconds = 24 * 60 * 60;

bool isUsableTimeLimit(double seconds) {
    return std::isfinite(seconds) && seconds > 0 && seconds <= kLongestTimeLimitSeconds;
}

// Rounds up to whole seconds, so 0.2 gives 1 and 2.5 gives 3. A 0 would not be a short limit to
// libcurl: it selects the default connect time-out and turns the low-speed test off.
long idleSeconds(double timeoutInterval) {
    return std::max(1L, static_cast<long>(std::ceil(timeoutInterval)));
}

// Rounds up as well: 0.0004 seconds becomes 1 millisecond, as 0 would mean no deadline at all.
long deadlineMilliseconds(double deadline) {
    return std::max(1L, static_cast<long>(std::ceil(deadline * 1000.0)));
}

}  // namespace

URLSessionTransport::URLSessionTransport(DevelopmentTrust trust) : trust_(std::move(trust)) {
    // libcurl's global set-up runs once here, however many transports are built and on whichever
    // threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HTTPResponse URLSessionTransport::send(const URLRequest& request, std::stop_token stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    const auto url = Url::parse(request.url);
    if (!url || hasLineBreakOrNul(request.method) ||
        std::any_of(request.headers.begin(), request.headers.end(), [](const URLRequest::Header& h) {
            return h.first.empty() || hasLineBreakOrNul(h.first) || hasLineBreakOrNul(h.second);
        })) {
        throw neverLanded(kBadURL);
    }
    const std::string scheme = asciiLowercase(url->scheme());
    if (scheme != "https" && scheme != "http") {
        throw neverLanded(kUnsupportedURL);
    }
    if (!isUsableTimeLimit(request.timeoutInterval) || !isUsableTimeLimit(request.deadline())) {
        throw neverLanded(kBadURL);
    }

    EasyHandle easy(curl_easy_init());
    if (!easy) {
        throw TransportError::noResponse("curl_easy_init failed");
    }
    Transfer transfer{stop, {}, {}, false};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which matters in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    // A redirect comes back as the answer with its 3xx status; the headers and body are not sent
    // on to another address.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, idleSeconds(request.timeoutInterval));
    // Works with the next option: a transfer that stays under 1 byte a second for the idle limit
    // ends as a time-out.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, idleSeconds(request.timeoutInterval));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, deadlineMilliseconds(request.deadline()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    // libcurl calls the progress callback only with this option off, so checkStop depends on this
    // line.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    CurlLoopbackPin loopbackPin;
    const auto developmentAuthority = scheme == "https" ? trust_.authorityFor(url->host()) : std::nullopt;
    if (developmentAuthority) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, developmentAuthority->c_str());
        // Clears the certificate directory so that a default one does not add authorities to the
        // given file.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
    if (scheme == "http" || developmentAuthority) {
        loopbackPin.apply(handle, *url);
    }
    setMethodAndBody(handle, request);
    const HeaderList headers = headerList(request);
    // libcurl keeps a pointer to the list, not a copy, so headers must live until the transfer is
    // over.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode result = perform(handle, stop);
    // The stop is asked about again because it may arrive after the loop has ended; even a
    // complete answer is then dropped.
    if (result == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) {
        throw CancellationError();
    }
    // Must come before the general test, where the stopped write would surface as a plain
    // noResponse.
    if (transfer.bodyTooLarge) {
        throw TransportError::answerTooLarge(kAnswerBodyLimit);
    }
    if (result != CURLE_OK) {
        throw classifyCurlCode(result);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) {
        throw TransportError::nonHTTPResponse();
    }
    return HTTPResponse{static_cast<int>(status), std::move(transfer.body), std::move(transfer.headers)};
}

}  // namespace ruzovired
