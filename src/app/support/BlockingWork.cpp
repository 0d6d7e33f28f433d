#include "support/BlockingWork.h"

#include <array>
#include <cstddef>

#include <QtCore/QCoreApplication>

namespace ruzovired {
namespace {

constexpr std::size_t kBlockingWorkKinds = static_cast<std::size_t>(BlockingWork::avatarLoads) + 1;

std::array<QThreadPool, kBlockingWorkKinds>& blockingWorkPools() {
    static std::array<QThreadPool, kBlockingWorkKinds> pools;
    return pools;
}

// Runs while the application object is still there, so a job's hand-back to the main thread
// still finds it.
void finishBlockingWork() {
    for (QThreadPool& pool : blockingWorkPools()) {
        pool.waitForDone();
    }
}

}  // namespace

QThreadPool& blockingWorkPool(BlockingWork work) {
    static const bool drainsAtExit = [] {
        qAddPostRoutine(finishBlockingWork);
        return true;
    }();
    (void)drainsAtExit;
    return blockingWorkPools().at(static_cast<std::size_t>(work));
}

}  // namespace ruzovired
