#include "servers/dev/DevServerLog.h"

#include <cstdio>
#include <string>

namespace ruzovired::testing {

void devServerLog(std::string_view line) {
    std::string whole = "orvik-dev-server: ";
    whole.append(line);
    whole.push_back('\n');
    // One stdio call holds the stream's lock for the whole line.
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace ruzovired::testing
