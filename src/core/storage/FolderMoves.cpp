/*
 * Counts the running moves under one mutex: begin adds one and hands out a Pass, whose end takes
 * it off, and reaching zero wakes the waiters.
 */
#include "storage/FolderMoves.h"

#include <utility>

namespace ruzovired {

FolderMoves::Pass& FolderMoves::Pass::operator=(Pass&& other) noexcept {
    if (this != &other) {
        // The overwritten pass ends its own move first, or the count would never return to zero.
        end();
        moves_ = std::move(other.moves_);
    }
    return *this;
}

FolderMoves::Pass::~Pass() {
    end();
}

void FolderMoves::Pass::end() {
    // Emptying the pointer keeps a second end, or a moved-from pass, from counting down again.
    if (const auto moves = std::exchange(moves_, nullptr))
        moves->ended();
}

std::shared_ptr<FolderMoves> FolderMoves::make() {
    return std::make_shared<FolderMoves>(Private{});
}

FolderMoves::Pass FolderMoves::begin() {
    std::scoped_lock lock(mutex_);
    ++running_;
    return Pass(shared_from_this());
}

bool FolderMoves::running() const {
    std::scoped_lock lock(mutex_);
    return running_ > 0;
}

bool FolderMoves::waitUntilNoneRun(std::chrono::steady_clock::duration limit) const {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return running_ == 0; });
}

void FolderMoves::ended() {
    std::scoped_lock lock(mutex_);
    if (--running_ == 0)
        idle_.notify_all();
}

}  // namespace ruzovired
