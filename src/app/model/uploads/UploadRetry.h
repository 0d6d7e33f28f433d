#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Uuid.h"

namespace ruzovired {

class Executor;
class UploadRetryServices;
struct RecordingItem;

// The user's Retry of an upload that was given up or parked: asks the retry gate, re-mints the
// meeting's authorization on a worker where the gate asks for it, re-arms the recording and elects
// it again; and the menu's retry of every failed upload, one after the other. Lives on the main
// thread, owned through a shared pointer by the central model: an answer arriving once the flow is
// gone is dropped with its `done`. Refusals and failures become the sentence handed to `done`;
// nothing throws past the constructor.
class UploadRetry final : public std::enable_shared_from_this<UploadRetry> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // On the main thread: the sentence to show, or nothing when the retry started or had nothing
    // to change.
    using Done = std::function<void(std::optional<std::string> refusal)>;
    // On the main thread, once every retry of the run answered: their refusals in order.
    using EveryDone = std::function<void(std::vector<std::string> refusals)>;
    enum class EveryRun { started, alreadyRunning, libraryUnreadable };

    // Throws std::invalid_argument without either executor or the clock. The services must outlive
    // the flow.
    UploadRetry(std::shared_ptr<Executor> mainExecutor, std::shared_ptr<Executor> background,
                std::function<Instant()> now, UploadRetryServices& services);

    void retry(const Uuid& itemId, Done done);
    // Retries every failed upload that may be retried, as listed now; the model may change in
    // between. Nothing starts while such a run is under way or when the library cannot be read.
    EveryRun retryEveryFailed(EveryDone done);
    bool retryingEveryFailed() const { return everyRunning_; }

  private:
    void afterVerdict(const Uuid& itemId, const RecordingItem& item, Done done);
    void remintThenRearm(const Uuid& itemId, const RecordingItem& item, const std::string& original,
                         Done done);
    void remintFailed(const Uuid& itemId, const std::exception_ptr& failure, const std::string& error,
                      const Done& done);
    void markRemintRefused(const Uuid& itemId, const std::string& what);
    void rearmAndElect(const Uuid& itemId, const RecordingItem& item, const Done& done);
    void retryNext(std::vector<Uuid> ids, std::size_t next, std::vector<std::string> refusals,
                   EveryDone done);

    std::shared_ptr<Executor> main_;
    std::shared_ptr<Executor> background_;
    std::function<Instant()> now_;
    UploadRetryServices& services_;
    bool everyRunning_ = false;
};

}  // namespace ruzovired
