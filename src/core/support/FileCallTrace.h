#pragma once

#include <vector>

#include "support/FileCall.h"

namespace ruzovired {

// Collects, while it lives, the file-system calls that the durable writes of its own thread make
// (whole-file replacement, folder creation, channel appends and their repair), so that a test can
// rebuild every state a power loss could leave. The application never creates one; without one,
// noting a call costs a thread-local read. Not copyable; one per thread at a time (a second one
// throws std::logic_error).
class FileCallTrace {
  public:
    FileCallTrace();
    ~FileCallTrace();
    FileCallTrace(const FileCallTrace&) = delete;
    FileCallTrace& operator=(const FileCallTrace&) = delete;

    const std::vector<FileCall>& calls() const { return calls_; }

    // Hands the call to this thread's trace, when there is one.
    static void note(FileCall call);
    // Whether this thread has a trace: callers skip building a costly call without one.
    static bool active();

  private:
    std::vector<FileCall> calls_;
};

}  // namespace ruzovired
