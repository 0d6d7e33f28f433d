// The meeting decisions file as the store finds it on disk: read, then written once. Damage reads as
// no answers and is set aside, never a crash.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "notifications/decisions/MeetingDecisionStore.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, emptied before every input and removed at exit.
fs::path decisionsFolder() {
    return fs::temp_directory_path() / ("orvik-fuzz-decisions-" + std::to_string(::getpid()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    static const bool removedAtExit = std::atexit([] { fs::remove_all(decisionsFolder()); }) == 0;
    (void)removedAtExit;
    fs::remove_all(decisionsFolder());
    fs::create_directories(decisionsFolder());
    const auto file = decisionsFolder() / std::string(MeetingDecisionStore::fileName);
    std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);

    const MeetingDecisionStore store(file);
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1741944413));
    store.answered(at);
    store.skipped(at);
    store.record(MeetingDecision::skipped, "meeting-A", at);
    if (!store.skipped(at).contains("meeting-A")) {
        __builtin_trap();
    }
    return 0;
}
