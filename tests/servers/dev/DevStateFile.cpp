/*
 * Keeps the state's failures away from the running server: load() answers them with a log line and
 * no state, save() with a log line alone. Only the constructor lets one through to its caller.
 */
#include "servers/dev/DevStateFile.h"

#include <exception>
#include <string>
#include <utility>

#include "servers/dev/DevServerLog.h"
#include "support/AtomicFile.h"

namespace ruzovired::testing {

DevStateFile::DevStateFile(std::filesystem::path folder) : file_(folder / "state.json") {
    createPrivateDirectories(folder);
}

std::optional<DevServerState> DevStateFile::load() const {
    std::optional<std::string> text;
    try {
        text = readFileIfExists(file_);
    } catch (const std::exception& error) {
        devServerLog("cannot read the kept state, starting afresh: " + std::string(error.what()));
        return std::nullopt;
    }
    if (!text) {
        devServerLog("no kept state in " + file_.string() + ", starting afresh");
        return std::nullopt;
    }
    try {
        // Text that is not JSON, an empty file included, and JSON that is not a state both end in
        // the handler below.
        return DevServerState::fromJson(nlohmann::json::parse(*text));
    } catch (const std::exception& error) {
        devServerLog("the kept state in " + file_.string() +
                     " is damaged, starting afresh: " + std::string(error.what()));
        return std::nullopt;
    }
}

void DevStateFile::save(const DevServerState& state) const {
    try {
        // The whole text is built before the file is touched, and inside the try because dump()
        // throws on strings that are not UTF-8.
        writeFileAtomically(file_, state.toJson().dump(2) + "\n");
    } catch (const std::exception& error) {
        devServerLog("cannot keep the state in " + file_.string() + ": " + error.what());
    }
}

}  // namespace ruzovired::testing
