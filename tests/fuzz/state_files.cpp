// The state files the application keeps (consent decisions, the authorization ledger, the owed
// requests, the preferences), each read from disk holding the same bytes and then written once:
// damage is skipped or set aside, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "settings/JsonUserDefaults.h"
#include "support/SystemLog.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, emptied before every input and removed at exit.
fs::path stateFolder() {
    return fs::temp_directory_path() / ("orvik-fuzz-state-" + std::to_string(::getpid()));
}

fs::path holding(const std::string& name, const std::string& bytes) {
    const auto file = stateFolder() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

const auto kAt = std::chrono::system_clock::time_point(std::chrono::seconds(1741944413));

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    static const bool removedAtExit = std::atexit([] { fs::remove_all(stateFolder()); }) == 0;
    (void)removedAtExit;
    fs::remove_all(stateFolder());
    fs::create_directories(stateFolder());
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    ConsentStore consent(holding("consent.json", bytes));
    consent.decision("meeting-A");
    consent.forget("meeting-A");

    AuthorizationStore ledger(holding("authorizations.json", bytes));
    ledger.usableAuthorization("meeting-A");
    ledger.feedCursor();

    AdhocOwedStore adhoc(holding("adhoc-owed.json", bytes));
    adhoc.all();
    adhoc.pendingClassifications();
    adhoc.recordClassification("m", std::nullopt, AdhocMeetingType::internalMeeting, std::nullopt, kAt);

    RevocationOwedStore revocations(holding("revocation-owed.json", bytes));
    revocations.all();
    revocations.record("m", {}, kAt);

    DiscardMarkOwedStore marks(holding("discard-mark-owed.json", bytes));
    marks.all();

    JsonUserDefaults defaults(holding("defaults.json", bytes));
    defaults.setBool("k", true);
    return 0;
}
