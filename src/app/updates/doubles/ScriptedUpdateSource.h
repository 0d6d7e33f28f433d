#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "updates/UpdateSource.h"

namespace ruzovired {

// An update source that answers checks with the outcomes a test queued (the last one keeps
// answering; NotFound before any) and hands downloads to the test's function (none: the download
// fails). Counts its calls. Safe to call from any thread.
class ScriptedUpdateSource final : public UpdateSource {
  public:
    using Download = std::function<UpdateArchiveFile(const UpdateCandidate&, std::stop_token)>;

    void answer(UpdateCheckOutcome outcome);
    void setDownload(Download download);

    std::size_t checks() const;
    std::size_t downloads() const;

    UpdateCheckOutcome check(std::stop_token stop) override;
    UpdateArchiveFile download(const UpdateCandidate& candidate, std::stop_token stop) override;

  private:
    mutable std::mutex mutex_;
    std::deque<UpdateCheckOutcome> outcomes_;
    Download download_;
    std::size_t checks_ = 0;
    std::size_t downloads_ = 0;
};

}  // namespace ruzovired
