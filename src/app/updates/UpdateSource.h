#pragma once

#include <stop_token>

#include "updates/UpdateArchiveFile.h"
#include "updates/UpdateCheckOutcome.h"

namespace ruzovired {

// Where the updater learns of newer builds and gets their archives. Both calls block and run on a
// worker thread, one at a time per updater. `check` never throws: failures are its outcome;
// `download` throws what UpdateDownloader throws.
class UpdateSource {
  public:
    virtual ~UpdateSource() = default;

    virtual UpdateCheckOutcome check(std::stop_token stop) = 0;
    virtual UpdateArchiveFile download(const UpdateCandidate& candidate, std::stop_token stop) = 0;
};

}  // namespace ruzovired
