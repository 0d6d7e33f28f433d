#pragma once

#include <string_view>

namespace ruzovired::testing {

// Writes "orvik-dev-server: <line>" and a newline to standard error in one call. The server's
// threads all log there; a line written in several pieces could be split by another thread's line,
// and the end-to-end session reads these lines. Any thread.
void devServerLog(std::string_view line);

}  // namespace ruzovired::testing
