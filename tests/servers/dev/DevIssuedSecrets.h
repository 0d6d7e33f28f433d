#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

#include "support/FileDescriptor.h"

namespace ruzovired::testing {

// The secrets the development server hands out, written down when a harness asks for them (the
// server's "--secrets" file): one line each, "<kind> <value>", kinds "access-token",
// "refresh-token", "device-secret" and "upload-signature". The end-to-end session reads them to
// prove that none reached a log, a notification or the screen. The file is made afresh with mode
// 0600 and lives as long as the harness keeps it; nothing else of the server ever shows a secret.
class DevIssuedSecrets {
  public:
    // Throws std::runtime_error naming the file when it cannot be made.
    explicit DevIssuedSecrets(const std::filesystem::path& file);

    // Appends one line; a failed write loses the line (the harness then misses a secret to look
    // for, it never sees a broken one). Any thread.
    void note(std::string_view kind, std::string_view value);

  private:
    std::mutex mutex_;
    FileDescriptor file_;
};

}  // namespace ruzovired::testing
