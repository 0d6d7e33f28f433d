/*
 * Runs HTTP PUTs side by side on one worker thread with a libcurl multi handle. start queues a
 * task; the worker admits it, drives it and settles it into a completion, or into a reconnect wait
 * that ends by queueing it again. Other threads change lists and flags under the lock and then
 * call wake, because the transfers belong to the worker until it has been joined. Each started
 * task ends in one completion, delivered by the worker or, for those left over, by the destructor.
 */
#include "upload/CurlPutRunner.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include "configuration/AppEnvironment.h"
#include "support/CurlLoopbackPin.h"
#include "support/Text.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

constexpr std::size_t kBodyBlock = 64 * 1024;
constexpr int kBusyMultiWaitMs = 60'000;
// With no transfer under way only wake() brings the worker anything (a new PUT, a cancel, a
// reconnect wait's end, the stop); curl's own timers all belong to transfers.
constexpr int kIdleMultiWaitMs = std::numeric_limits<int>::max();

CURLM* multiOf(void* multi) {
    return static_cast<CURLM*>(multi);
}

std::int64_t fileSizeOf(const FileDescriptor& body) {
    struct stat status {};
    // If the size cannot be read, the -1 goes to CURLOPT_INFILESIZE_LARGE, where it means an
    // unknown size.
    return fstat(body.get(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

bool isOfflineFailure(CURLcode code) {
    // In both cases no connection was made. settle retries only these failures, and only with
    // nothing sent.
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT;
}

long millisecondsUntil(double deadline, double now) {
    // Rounds up and gives at least 1, since libcurl takes a timeout of 0 as no limit. With 1.2345
    // s left the result is 1235; with a deadline already past it is 1.
    return std::max(1L, static_cast<long>(std::ceil((deadline - now) * 1000.0)));
}

size_t discardPutAnswer(char*, size_t size, size_t count, void*) {
    // libcurl treats a smaller count than it offered as a write error, so the full count is
    // returned though nothing is kept.
    return size * count;
}

}  // namespace

struct CurlPutRunner::Task {
    // A task is suspended only during a reconnect wait; queued or in transfer it is running.
    // Nothing leads out of cancelling.
    enum class State { running, suspended, cancelling };
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct HeaderDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    CurlPutRunner* runner = nullptr;
    PutJob job;
    std::int64_t size = -1;
    double deadline = 0;

    // Guarded by the runner's lock.
    State state = State::running;
    bool handedOff = false;
    double nextDelay = 1;
    std::jthread reconnect;

    // Read by libcurl's callbacks without the lock.
    std::atomic<bool> cancelFlag{false};
    std::atomic<std::int64_t> bytesSent{0};

    // The worker thread's alone.
    std::unique_ptr<CURL, EasyDeleter> easy;
    // libcurl does not copy this list, so it has to live as long as the transfer that uses it.
    std::unique_ptr<curl_slist, HeaderDeleter> headers;
    CurlLoopbackPin loopbackPin;
    std::int64_t readOffset = 0;
    // Starts at -1 so that a first report of 0 bytes still counts as a change.
    std::int64_t reportedBytes = -1;
    bool inMulti = false;
    CURLcode lastFailure = CURLE_OK;
};

CurlPutRunner::CurlPutRunner(Options options, Progress onProgress, Completion onCompletion)
    : options_(std::move(options)),
      onProgress_(std::move(onProgress)),
      onCompletion_(std::move(onCompletion)) {
    static std::once_flag once;
    // libcurl's global set-up is done once per process, however many runners are made, and before
    // the first handle exists.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { runWorker(); });
}

CurlPutRunner::~CurlPutRunner() {
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that suspend takes, so no new reconnect wait can begin after the
        // stop requests below.
        stopping_ = true;
        for (const auto& task : tasks_) {
            task->reconnect.request_stop();
        }
    }
    wake();
    worker_.join();
    std::vector<std::shared_ptr<Task>> left;
    {
        std::lock_guard lock(mutex_);
        // A copy, because complete erases from tasks_ while the loop below runs.
        left = tasks_;
    }
    for (const auto& task : left) {
        if (task->reconnect.joinable()) {
            // The reconnect thread uses the task and this runner, so it must be gone before either
            // is given up.
            task->reconnect.join();
        }
        if (task->inMulti) {
            curl_multi_remove_handle(multiOf(multi_), task->easy.get());
        }
        task->cancelFlag = true;
        complete(task, cancelledResult(*task));
    }
    curl_multi_cleanup(multiOf(multi_));
}

std::optional<AudioTransferResult> CurlPutRunner::refusal(const std::string& destination) {
    const auto url = Url::parse(destination);
    const std::string scheme = url ? asciiLowercase(url->scheme()) : std::string();
    if (scheme == "https" || (scheme == "http" && isLoopbackHost(url->host()))) {
        return std::nullopt;
    }
    return AudioTransferResult{std::nullopt, 0, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)};
}

void CurlPutRunner::start(PutJob job) {
    auto task = std::make_shared<Task>();
    task->runner = this;
    task->size = fileSizeOf(*job.body);
    task->job = std::move(job);
    // Set once, so the total timeout spans all attempts and the waits between them.
    task->deadline = options_.clock->now() + options_.totalTimeout;
    task->nextDelay = options_.firstReconnectDelay;
    {
        std::lock_guard lock(mutex_);
        // Being in tasks_ at once lets live and cancel see the task before the worker has admitted
        // it.
        tasks_.push_back(task);
        ready_.push_back(task);
    }
    wake();
}

std::vector<CurlPutRunner::LiveTransfer> CurlPutRunner::live() const {
    std::lock_guard lock(mutex_);
    std::vector<LiveTransfer> transfers;
    for (const auto& task : tasks_) {
        if (task->state != Task::State::cancelling) {
            transfers.push_back({task->job.itemKey, task->bytesSent.load()});
        }
    }
    return transfers;
}

int CurlPutRunner::cancel(const std::string& itemKey) {
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        for (const auto& task : tasks_) {
            if (task->state != Task::State::cancelling && task->job.itemKey == itemKey) {
                cancelLocked(*task, false);
                ++count;
            }
        }
    }
    wake();
    return count;
}

void CurlPutRunner::cancelAllForHandOff(const std::function<void(const std::string& itemKey)>& each) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& task : tasks_) {
            if (task->state != Task::State::cancelling) {
                cancelLocked(*task, true);
                // Called with the lock held, so it must not call back into the runner. A task
                // still listed has not completed, so its key is passed to each before its
                // completion is delivered.
                each(task->job.itemKey);
            }
        }
    }
    wake();
}

void CurlPutRunner::cancelLocked(Task& task, bool handedOff) {
    task.state = Task::State::cancelling;
    task.handedOff = handedOff;
    // The flag stops a running transfer at its next progress callback, and the stop request ends a
    // reconnect wait early, so neither has to run its course.
    task.cancelFlag = true;
    task.reconnect.request_stop();
}

void CurlPutRunner::wake() const {
    // curl_multi_wakeup may be called from other threads. A call made before the worker reaches
    // curl_multi_poll still ends that poll, so the wake-up is not lost.
    curl_multi_wakeup(multiOf(multi_));
}

AudioTransferResult CurlPutRunner::cancelledResult(const Task& task) const {
    // Takes the lock to read handedOff, so it must be called without it.
    std::lock_guard lock(mutex_);
    return {std::nullopt, task.bytesSent.load(), "cancelled", task.handedOff};
}

void CurlPutRunner::runWorker() {
    for (;;) {
        std::vector<std::shared_ptr<Task>> admitted;
        std::vector<std::shared_ptr<Task>> cut;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            // The lock is released before any curl call or completion, so callbacks run without
            // it.
            admitted.swap(ready_);
            for (const auto& task : tasks_) {
                // Only tasks in the multi handle are cut here. A cancelled task that is queued or
                // waiting to reconnect comes through ready_, and admit completes it.
                if (task->state == Task::State::cancelling && task->inMulti) {
                    cut.push_back(task);
                }
            }
        }
        for (const auto& task : admitted) {
            admit(task);
        }
        for (const auto& task : cut) {
            curl_multi_remove_handle(multiOf(multi_), task->easy.get());
            task->inMulti = false;
            complete(task, cancelledResult(*task));
        }
        int running = 0;
        curl_multi_perform(multiOf(multi_), &running);
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multiOf(multi_), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            // The result and the task pointer are taken out first, because settle removes the
            // handle and the message is not valid after that.
            const CURLcode code = message->data.result;
            Task* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            std::shared_ptr<Task> task;
            {
                std::lock_guard lock(mutex_);
                // The raw pointer is only compared, and the list's shared pointer then keeps the
                // task alive through settle.
                const auto found = std::find_if(tasks_.begin(), tasks_.end(),
                                                [raw](const auto& each) { return each.get() == raw; });
                if (found != tasks_.end()) {
                    task = *found;
                }
            }
            if (task) {
                settle(task, code);
            }
        }
        // Sleeps until a socket is ready, a curl timer is due or wake is called.
        curl_multi_poll(multiOf(multi_), nullptr, 0, running > 0 ? kBusyMultiWaitMs : kIdleMultiWaitMs,
                        nullptr);
    }
}

void CurlPutRunner::admit(const std::shared_ptr<Task>& task) {
    if (task->reconnect.joinable()) {
        // Joined before a possible new suspend: assigning over an unfinished thread there would
        // join it with the lock held, while that thread may need the same lock.
        task->reconnect.join();
    }
    if (task->cancelFlag) {
        complete(task, cancelledResult(*task));
        return;
    }
    const double now = options_.clock->now();
    // Reached after a reconnect wait that used up the time; the caller then gets the last
    // connection failure as the message.
    if (now >= task->deadline) {
        complete(task, {std::nullopt, 0, curl_easy_strerror(task->lastFailure), false});
        return;
    }
    // The handle and headers are made on the first attempt and reused by later ones.
    if (!task->easy) {
        task->easy.reset(curl_easy_init());
        curl_slist* list = curl_slist_append(nullptr, ("Content-Type: " + task->job.contentType).c_str());
        // A name with nothing after the colon removes that header, so libcurl neither waits for a
        // 100 Continue nor sends its default Accept.
        list = curl_slist_append(list, "Expect:");
        list = curl_slist_append(list, "Accept:");
        task->headers.reset(list);
    }
    CURL* easy = task->easy.get();
    // Each attempt sends the body from its first byte.
    task->readOffset = 0;
    curl_easy_setopt(easy, CURLOPT_URL, task->job.destination.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Keeps "/../" and "/./" in the path as given instead of letting libcurl resolve them.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    // A redirect is not followed; its status is reported as the result, and the body goes only to
    // the address that was asked for.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kBodyBlock));
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(task->size));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(easy, CURLOPT_READDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, seekBody);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discardPutAnswer);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, task->headers.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, task.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, task.get());
    // Whole seconds, rounded up and at least 1: 2.5 becomes 3. A 0 would turn off the low-speed
    // check and bring back libcurl's default connect timeout.
    const long idle = std::max(1L, static_cast<long>(std::ceil(options_.idleTimeout)));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, idle);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idle);
    // Only what remains of the total time, so a retry does not start a new allowance: 600 s in all
    // with 45 s used leaves 555000 ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, millisecondsUntil(task->deadline, now));
    const auto url = Url::parse(task->job.destination);
    if (url && asciiLowercase(url->scheme()) == "http") {
        task->loopbackPin.apply(easy, *url);
    }
    curl_multi_add_handle(multiOf(multi_), easy);
    task->inMulti = true;
}

void CurlPutRunner::settle(const std::shared_ptr<Task>& task, int curlCode) {
    const auto code = static_cast<CURLcode>(curlCode);
    CURL* easy = task->easy.get();
    curl_multi_remove_handle(multiOf(multi_), easy);
    task->inMulti = false;
    curl_off_t sent = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    task->bytesSent = sent;
    // Checked first, so a cancelled transfer is reported as cancelled whatever code libcurl gave
    // it.
    if (task->cancelFlag) {
        complete(task, cancelledResult(*task));
    } else if (isOfflineFailure(code) && sent == 0 && options_.clock->now() < task->deadline) {
        suspend(task, curlCode);
    } else if (code != CURLE_OK) {
        complete(task, {std::nullopt, sent, curl_easy_strerror(code), false});
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // A code of 0 means that no HTTP status was received. Any other status, 403 or 500
        // included, is passed on without an error message.
        complete(task, {status > 0 ? std::optional<int>(static_cast<int>(status)) : std::nullopt, sent,
                        std::nullopt, false});
    }
}

void CurlPutRunner::suspend(const std::shared_ptr<Task>& task, int curlCode) {
    task->lastFailure = static_cast<CURLcode>(curlCode);
    std::lock_guard lock(mutex_);
    // A cancel may have arrived since settle looked at the flag. Queueing the task again lets
    // admit complete it without a wait; during a stop the destructor does so.
    if (task->state == Task::State::cancelling || stopping_) {
        ready_.push_back(task);
        return;
    }
    task->state = Task::State::suspended;
    const double delay = task->nextDelay;
    // The wait doubles up to the limit: with a first delay of 1 and a longest of 5 the waits are
    // 1, 2, 4, 5, 5.
    task->nextDelay = std::min(delay * 2, options_.longestReconnectDelay);
    // The thread gets a raw pointer, since holding the last shared one could make it destroy the
    // task and so join itself. The task stays in tasks_ until this thread has been joined.
    Task* raw = task.get();
    task->reconnect = std::jthread([this, raw, delay](std::stop_token stop) {
        options_.sleeper->sleep(delay, stop);
        {
            std::lock_guard relock(mutex_);
            // A cancel during the wait has set cancelling, which must stay; the task is queued
            // either way so that the worker can finish it.
            if (raw->state == Task::State::suspended) {
                raw->state = Task::State::running;
            }
            const auto found = std::find_if(tasks_.begin(), tasks_.end(),
                                            [raw](const auto& each) { return each.get() == raw; });
            if (found != tasks_.end()) {
                ready_.push_back(*found);
            }
        }
        wake();
    });
}

void CurlPutRunner::complete(const std::shared_ptr<Task>& task, const AudioTransferResult& result) {
    {
        std::lock_guard lock(mutex_);
        // Erased before the callback runs, so live no longer lists the task by then, and the
        // callback is made without the lock.
        std::erase(tasks_, task);
    }
    onCompletion_(task->job.itemKey, result);
}

size_t CurlPutRunner::readBody(char* buffer, size_t size, size_t count, void* context) {
    auto* task = static_cast<Task*>(context);
    const size_t wanted = std::min(size * count, kBodyBlock);
    for (;;) {
        // Reads at an explicit offset, leaving the position of the shared descriptor untouched. At
        // the end of the file it returns 0, which tells libcurl that the body is complete.
        const ssize_t got = pread(task->job.body->get(), buffer, wanted, task->readOffset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return CURL_READFUNC_ABORT;
        }
        task->readOffset += got;
        return static_cast<size_t>(got);
    }
}

int CurlPutRunner::seekBody(void* context, std::int64_t offset, int origin) {
    // libcurl seeks when it has to send the body again; setting readOffset is enough, because
    // readBody takes its position from there.
    if (origin != SEEK_SET) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    static_cast<Task*>(context)->readOffset = offset;
    return CURL_SEEKFUNC_OK;
}

int CurlPutRunner::reportProgress(void* context, std::int64_t, std::int64_t, std::int64_t,
                                  std::int64_t sent) {
    auto* task = static_cast<Task*>(context);
    if (task->cancelFlag) {
        // A value other than 0 makes libcurl abort the transfer.
        return 1;
    }
    task->bytesSent = sent;
    // libcurl calls this often without new bytes, so the runner's callback is made only when the
    // count has changed.
    if (sent != task->reportedBytes) {
        task->reportedBytes = sent;
        task->runner->onProgress_(task->job.itemKey, sent);
    }
    return 0;
}

}  // namespace ruzovired
