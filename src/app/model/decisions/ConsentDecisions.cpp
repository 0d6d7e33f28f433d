/*
 * Keeps consent decisions in a replaceable store, plus an in-memory map of skips that the store
 * failed to save. Lookups consult that map first, so a skip holds even when it could not be
 * written. The mutex guards the store pointer and the map; calls into the store are made on a
 * copied pointer with the lock released.
 */
#include "model/decisions/ConsentDecisions.h"

namespace ruzovired {

void ConsentDecisions::setStore(std::shared_ptr<ConsentStoring> store) {
    std::scoped_lock lock(mutex_);
    // Setting the same store again keeps the unsaved skips; a different one drops them.
    if (store_ == store)
        return;
    store_ = std::move(store);
    unsavedSkips_.clear();
}

bool ConsentDecisions::hasStore() const {
    return currentStore() != nullptr;
}

std::shared_ptr<ConsentStoring> ConsentDecisions::currentStore() const {
    std::scoped_lock lock(mutex_);
    return store_;
}

std::optional<ConsentDecision> ConsentDecisions::decision(const std::string& meetingExternalId) const {
    std::shared_ptr<ConsentStoring> store;
    {
        std::scoped_lock lock(mutex_);
        if (const auto found = unsavedSkips_.find(meetingExternalId); found != unsavedSkips_.end())
            return found->second;
        store = store_;
    }
    if (!store)
        return std::nullopt;
    try {
        return store->decision(meetingExternalId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ConsentDecisions::save(const ConsentDecision& decision) {
    const auto store = currentStore();
    if (!store)
        return;
    try {
        store->save(decision);
    } catch (...) {
        std::scoped_lock lock(mutex_);
        if (decision.outcome == ConsentOutcome::skip) {
            unsavedSkips_.insert_or_assign(decision.meetingExternalId, decision);
        }
        // Rethrown even though a skip is now remembered, so trySave still reports false.
        throw;
    }
    std::scoped_lock lock(mutex_);
    unsavedSkips_.erase(decision.meetingExternalId);
}

void ConsentDecisions::forget(const std::string& meetingExternalId) {
    const auto store = currentStore();
    if (!store)
        return;
    // If this throws, the unsaved skip stays and keeps answering lookups.
    store->forget(meetingExternalId);
    std::scoped_lock lock(mutex_);
    unsavedSkips_.erase(meetingExternalId);
}

void ConsentDecisions::deleteAll() {
    const auto store = currentStore();
    if (store)
        store->deleteAll();
    // Reached without a store too, so the unsaved skips are cleared either way.
    std::scoped_lock lock(mutex_);
    unsavedSkips_.clear();
}

bool ConsentDecisions::trySave(const ConsentDecision& decision) {
    try {
        save(decision);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ConsentDecisions::tryForget(const std::string& meetingExternalId) {
    try {
        forget(meetingExternalId);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ruzovired
