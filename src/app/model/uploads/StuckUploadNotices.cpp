/*
 * Keeps one notice for stuck uploads in step with the list passed to announce. The decisions and
 * their state stay with the caller's thread, while placing and withdrawing are posted to the
 * queue, each behind the launch sweep.
 */
#include "model/uploads/StuckUploadNotices.h"

#include <algorithm>
#include <memory>

#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

void StuckUploadNotices::start(Executor& queue, Place place, Withdraw withdraw) {
    queue_ = &queue;
    place_ = std::move(place);
    withdraw_ = std::move(withdraw);
    // Shared because the posted callable is copyable and a promise is not.
    auto swept = std::make_shared<std::promise<void>>();
    launchSweep_ = swept->get_future().share();
    queue.post([withdraw = withdraw_, swept] {
        if (hookInstalledOrLogged(withdraw, "withdrawing an earlier run's stuck-upload notice"))
            withdraw();
        // Fulfilled even when no withdraw hook is installed, or later work would wait for ever.
        swept->set_value();
    });
}

void StuckUploadNotices::announce(const std::vector<LibraryRow>& stuck, bool cardShows) {
    if (cardShows) {
        for (const LibraryRow& row : stuck)
            announcedIds_.insert(row.id);
    }
    // A recording that leaves the list is forgotten, so it can be announced again if it gets stuck
    // again.
    std::erase_if(announcedIds_, [&](const Uuid& id) {
        return std::none_of(stuck.begin(), stuck.end(), [&](const LibraryRow& row) { return row.id == id; });
    });
    // Must come before nextToAnnounce, which finds nothing while a notice is held. With A and B
    // stuck, A is placed with count 2; when A leaves, B is placed with count 1 and no withdrawal
    // is queued.
    const bool gone = noticeRowGone(stuck);
    if (const auto row = nextToAnnounce(stuck, cardShows)) {
        announcedIds_.insert(row->id);
        noticeRowId_ = row->id;
        const auto count = static_cast<std::int64_t>(stuck.size());
        afterSweep([place = place_, id = row->id, title = row->title, count] { place(id, title, count); });
    } else if (gone && hookInstalledOrLogged(withdraw_, "withdrawing the stuck-upload notice")) {
        afterSweep(withdraw_);
    }
}

// The notice's recording left the stuck ones, or its re-mint was refused: the notice goes.
bool StuckUploadNotices::noticeRowGone(const std::vector<LibraryRow>& stuck) {
    if (!noticeRowId_)
        return false;
    const auto row = std::find_if(stuck.begin(), stuck.end(),
                                  [&](const LibraryRow& each) { return each.id == *noticeRowId_; });
    if (row != stuck.end() && !row->isRemintRefused)
        return false;
    noticeRowId_.reset();
    return true;
}

std::optional<LibraryRow> StuckUploadNotices::nextToAnnounce(const std::vector<LibraryRow>& stuck,
                                                             bool cardShows) const {
    if (cardShows || !enabled_ || noticeRowId_)
        return std::nullopt;
    const auto row = std::find_if(stuck.begin(), stuck.end(), [&](const LibraryRow& each) {
        return !each.isRemintRefused && !announcedIds_.contains(each.id);
    });
    if (row == stuck.end() || !hookInstalledOrLogged(place_, "the stuck-upload notice"))
        return std::nullopt;
    return *row;
}

// The notices' queue keeps placements and withdrawals in the order asked.
void StuckUploadNotices::afterSweep(std::function<void()> work) {
    // Reached only with an installed hook, and start sets the hooks together with the queue.
    queue_->post([sweep = launchSweep_, work = std::move(work)] {
        if (sweep.valid())
            sweep.wait();
        work();
    });
}

}  // namespace ruzovired
