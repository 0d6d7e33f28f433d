/*
 * Keeps preference values in a mutex-guarded map, returns copies of them, and announces each set
 * or removal once the map is updated.
 */
#include "settings/doubles/InMemoryUserDefaults.h"

#include <utility>

namespace ruzovired {

std::optional<UserDefaultsValue> InMemoryUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void InMemoryUserDefaults::setObject(std::string_view key, UserDefaultsValue value) {
    {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(std::string(key), std::move(value));
    }
    // The lock's scope has ended here, so an observer can read this store without locking the
    // mutex twice.
    announceChange();
}

void InMemoryUserDefaults::removeObject(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = values_.find(key); found != values_.end()) {
            values_.erase(found);
        }
    }
    announceChange();
}

}  // namespace ruzovired
