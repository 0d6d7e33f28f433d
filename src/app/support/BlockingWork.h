#pragma once

#include <QtCore/QThreadPool>

namespace ruzovired {

// The kinds of work the application runs on threads that may block on disk, the network or
// another job, each kind on threads of its own.
enum class BlockingWork {
    // A model's call to the service, handed back to the main thread.
    serviceCalls,
    // A company mark's download, which first waits for the mark's disk read.
    companyMarkFetches,
    // A company mark's read from its file.
    companyMarkDiskReads,
    // An avatar's read from its file and, failing that, its download.
    avatarLoads,
};

// The process's pool for one kind of blocking work, made on first use. Never Qt's global pool:
// Qt's own image and painting work runs there while the main thread waits for it, and on two cores
// it has two threads, so a job blocked there stalls the windows, and a job waiting for one queued
// behind it there never returns. Kinds keep apart so that a job waiting for another kind (a mark's
// download for its disk read) always finds a thread for it, and slow downloads never hold up a
// call the user asked for. As the application object goes, each pool finishes its jobs while the
// application can still take what they hand back. Any thread; the pools live for the process.
QThreadPool& blockingWorkPool(BlockingWork work);

}  // namespace ruzovired
