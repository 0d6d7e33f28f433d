#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/LibraryRow.h"
#include "support/Uuid.h"

namespace ruzovired {

class Executor;

// The notice of uploads given up for good: at most one at a time, for the oldest stuck recording
// not yet announced, with the count of all; each recording is announced once per run while it stays
// stuck, and those the Halo's stuck card showed count as announced. The notice is withdrawn once its
// recording is no longer stuck or its re-mint was refused, even with the notices turned off. Every
// placement and withdrawal waits, on the notices' queue, for the launch sweep that takes an earlier
// run's notice away. Main thread only; before the notices start nothing is placed and each skip is
// logged. Never throws.
class StuckUploadNotices final {
  public:
    using Place =
        std::function<void(const Uuid& recordingId, const std::string& title, std::int64_t failedCount)>;
    using Withdraw = std::function<void()>;

    // Installs the hooks and withdraws an earlier run's notice on `queue`, ahead of every notice
    // placed later. The queue must outlive the flow.
    void start(Executor& queue, Place place, Withdraw withdraw);
    // `stuck`: the stuck recordings, oldest first; `cardShows`: the Halo's stuck card is up.
    void announce(const std::vector<LibraryRow>& stuck, bool cardShows);

    // The preference for stuck notices; on until told otherwise.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    const std::set<Uuid>& announcedIds() const { return announcedIds_; }
    // The recording the notice shown speaks for.
    const std::optional<Uuid>& noticeRowId() const { return noticeRowId_; }
    // Ends once the launch sweep took an earlier run's notice away; invalid before the start.
    const std::shared_future<void>& launchSweep() const { return launchSweep_; }

  private:
    bool noticeRowGone(const std::vector<LibraryRow>& stuck);
    std::optional<LibraryRow> nextToAnnounce(const std::vector<LibraryRow>& stuck, bool cardShows) const;
    void afterSweep(std::function<void()> work);

    Executor* queue_ = nullptr;
    Place place_;
    Withdraw withdraw_;
    std::shared_future<void> launchSweep_;
    std::set<Uuid> announcedIds_;
    std::optional<Uuid> noticeRowId_;
    bool enabled_ = true;
};

}  // namespace ruzovired
