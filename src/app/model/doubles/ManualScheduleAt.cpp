/*
 * Collects timers with absolute times and runs them when a test calls runDue. Cancelling only
 * raises a flag shared with the entry, so it stays harmless after the entry has run or been
 * removed.
 */
#include "model/doubles/ManualScheduleAt.h"

#include <algorithm>

namespace ruzovired {

// The returned function captures `this`, so this object must outlive it.
ModelDependencies::ScheduleAt ManualScheduleAt::schedule() {
    return [this](Instant at, std::function<void()> action) -> std::function<void()> {
        auto cancelled = std::make_shared<bool>(false);
        entries_.push_back(Entry{at, std::move(action), cancelled});
        return [cancelled] { *cancelled = true; };
    };
}

void ManualScheduleAt::runDue(Instant now) {
    std::erase_if(entries_, [](const Entry& entry) { return *entry.cancelled; });
    // Stable, so actions with equal times run in the order they were scheduled.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.at < b.at; });
    // Due entries are moved out first because an action may schedule another, which changes
    // entries_. Such a new timer waits for the next runDue.
    std::vector<Entry> due;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->at <= now) {
            due.push_back(std::move(*entry));
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
    for (auto& entry : due) {
        // Checked again, as an earlier action in this batch may have cancelled this one.
        if (!*entry.cancelled)
            entry.action();
    }
}

std::vector<ManualScheduleAt::Instant> ManualScheduleAt::pending() const {
    std::vector<Instant> instants;
    for (const auto& entry : entries_) {
        if (!*entry.cancelled)
            instants.push_back(entry.at);
    }
    std::sort(instants.begin(), instants.end());
    return instants;
}

}  // namespace ruzovired
