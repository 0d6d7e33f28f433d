/*
 * Records begin and delete calls in lists under one mutex and throws a configured error where one
 * is set. The two lists are independent: deleting a recording does not take it out of the begun
 * ones.
 */
#include "storage/doubles/InMemoryRecordingItemStore.h"

#include <utility>

namespace ruzovired {

Uuid InMemoryRecordingItemStore::beginRecording(const std::string& meetingExternalId,
                                                const std::optional<std::string>& meetingTitle) {
    std::lock_guard lock(mutex_);
    // Counted before the error is thrown: after one failed and two successful calls the count is 3
    // while begun_ holds 2 entries.
    ++beginCalls_;
    if (beginError_) {
        std::rethrow_exception(beginError_);
    }
    const Uuid id = Uuid::random();
    begun_.push_back(Begun{id, meetingExternalId, meetingTitle});
    return id;
}

void InMemoryRecordingItemStore::deleteRecording(const Uuid& id) {
    std::lock_guard lock(mutex_);
    // The id is not checked against begun_, so unknown and repeated ids are listed as they come.
    deleted_.push_back(id);
    if (deleteError_) {
        std::rethrow_exception(deleteError_);
    }
}

void InMemoryRecordingItemStore::failBeginWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    beginError_ = std::move(error);
}

void InMemoryRecordingItemStore::failDeleteWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    deleteError_ = std::move(error);
}

std::vector<InMemoryRecordingItemStore::Begun> InMemoryRecordingItemStore::begun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

std::vector<Uuid> InMemoryRecordingItemStore::deleted() const {
    std::lock_guard lock(mutex_);
    return deleted_;
}

int InMemoryRecordingItemStore::beginCalls() const {
    std::lock_guard lock(mutex_);
    return beginCalls_;
}

}  // namespace ruzovired
