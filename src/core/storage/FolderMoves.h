#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ruzovired {

// The moves of recordings between folders under way in this process, so that a quit can wait for
// them instead of cutting one in half. Each move holds a pass for as long as it touches the files;
// the pass ends the move when it goes, on whatever thread. A wait is always bounded: a move stuck on
// a disk that stopped answering must not hold a quit for good. Thread-safe; share it through a
// shared_ptr (a pass keeps its count alive).
class FolderMoves : public std::enable_shared_from_this<FolderMoves> {
  public:
    class Pass {
      public:
        Pass(Pass&& other) noexcept = default;
        Pass& operator=(Pass&& other) noexcept;
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

      private:
        friend class FolderMoves;
        explicit Pass(std::shared_ptr<FolderMoves> moves) : moves_(std::move(moves)) {}
        void end();

        std::shared_ptr<FolderMoves> moves_;
    };

    static std::shared_ptr<FolderMoves> make();

    Pass begin();
    bool running() const;
    // Blocks until no move runs or the limit has passed; whether none runs.
    bool waitUntilNoneRun(std::chrono::steady_clock::duration limit) const;

  private:
    struct Private {};

  public:
    explicit FolderMoves(Private) {}

  private:
    void ended();

    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    int running_ = 0;
};

}  // namespace ruzovired
