/*
 * Answers each send from a queue of scripted outcomes and turns to the fallback once the queue is
 * empty. An outcome is either a response, which is returned, or a transport error, which is
 * thrown. One mutex guards the queue, the fallback and the record of requests.
 */
#include "auth/doubles/StubTransport.h"

#include <algorithm>
#include <utility>

#include "support/CancellationError.h"
#include "support/Url.h"

namespace ruzovired {

StubTransport::StubTransport(Outcome fallback) : fallback_(std::move(fallback)) {}

void StubTransport::enqueue(Outcome outcome) {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(outcome));
}

void StubTransport::setFallback(Outcome outcome) {
    std::lock_guard guard(mutex_);
    fallback_ = std::move(outcome);
}

HTTPResponse StubTransport::send(const URLRequest& request, std::stop_token stop) {
    Outcome outcome;
    {
        std::lock_guard guard(mutex_);
        // Checked before anything changes, so a cancelled send is not recorded and uses up no
        // scripted outcome.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        requests_.push_back(request);
        if (queue_.empty()) {
            // Copied rather than moved, because the fallback must serve every later send as well.
            outcome = fallback_;
        } else {
            outcome = std::move(queue_.front());
            queue_.pop_front();
        }
    }
    if (auto* error = std::get_if<TransportError>(&outcome)) {
        throw *error;
    }
    return std::get<HTTPResponse>(std::move(outcome));
}

std::vector<URLRequest> StubTransport::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

std::size_t StubTransport::requestCount() const {
    std::lock_guard guard(mutex_);
    return requests_.size();
}

std::size_t StubTransport::requestCount(std::string_view pathContaining) const {
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const URLRequest& r) {
            // A request whose URL does not parse is left out of this count, though requestCount()
            // without a text includes it.
            const auto url = Url::parse(r.url);
            return url && url->path().find(pathContaining) != std::string::npos;
        }));
}

}  // namespace ruzovired
