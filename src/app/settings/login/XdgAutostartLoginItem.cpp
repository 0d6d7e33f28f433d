/*
 * Keeps the open-at-login setting in one desktop entry file and works out the status from that
 * file on every call, with nothing cached. Registering replaces the whole file, which also undoes
 * a switch-off written into it, and unregistering deletes it. The folder and the executable may
 * each be unknown, and every operation checks for what it needs. A FileError is turned into
 * LoginItemError when registering, but only means "not registered" when reading the status.
 */
#include "settings/login/XdgAutostartLoginItem.h"

#include <cerrno>
#include <sstream>
#include <system_error>
#include <utility>

#include "settings/login/LoginItemError.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

std::string autostartSystemText(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// The set includes \r so that files with CRLF line ends still match; getline has already removed
// the \n. Blank text gives an empty string.
std::string trimmedAutostartText(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Whether the entry's own group turns it off for this session.
bool autostartEntryTurnedOff(const std::string& contents) {
    std::istringstream lines(contents);
    std::string line;
    bool inEntryGroup = false;
    bool turnedOff = false;
    while (std::getline(lines, line)) {
        line = trimmedAutostartText(line);
        if (!line.empty() && line.front() == '[') {
            // Each header ends the group before it, so a Hidden=true under another group, such as
            // an action's, does not count.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntryGroup || equals == std::string::npos) {
            continue;
        }
        // A commented line such as `#Hidden=true` gives the key `#Hidden` and so matches nothing.
        const std::string key = trimmedAutostartText(line.substr(0, equals));
        const std::string value = trimmedAutostartText(line.substr(equals + 1));
        // Once set, the flag stays set: a later Hidden=false in the group does not turn the entry
        // on again.
        turnedOff = turnedOff || (key == "Hidden" && value == "true") ||
                    (key == "X-GNOME-Autostart-enabled" && value == "false");
    }
    return turnedOff;
}

}  // namespace

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProcess() {
    std::optional<std::filesystem::path> folder;
    if (auto home = xdg::configHome()) {
        folder = *home / "autostart";
    }
    std::optional<std::filesystem::path> executable;
    std::error_code error;
    // The error_code overload keeps an unreadable link from throwing; the executable then stays
    // unset and status reports notFound.
    if (auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
        !error && resolved.is_absolute()) {
        executable = std::move(resolved);
    }
    return XdgAutostartLoginItem(std::move(folder), std::move(executable));
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::optional<std::filesystem::path> autostartFolder,
                                             std::optional<std::filesystem::path> executable)
    : autostartFolder_(std::move(autostartFolder)), executable_(std::move(executable)) {}

std::optional<std::filesystem::path> XdgAutostartLoginItem::entryFile() const {
    if (!autostartFolder_) {
        return std::nullopt;
    }
    return *autostartFolder_ / kFileName;
}

LoginItemStatus XdgAutostartLoginItem::status() const {
    // Checked before the file, so an entry already on disk still reports notFound while the
    // program's path is unknown.
    if (!executable_) {
        return LoginItemStatus::notFound;
    }
    const auto file = entryFile();
    if (!file) {
        return LoginItemStatus::notRegistered;
    }
    try {
        const auto contents = readFileIfExists(*file);
        if (contents && !autostartEntryTurnedOff(*contents)) {
            return LoginItemStatus::enabled;
        }
    } catch (const FileError&) {
        // An entry that cannot be read does not start the program either.
    }
    return LoginItemStatus::notRegistered;
}

void XdgAutostartLoginItem::registerItem() {
    if (!executable_) {
        // No system call has failed here to supply an error number, so ENOENT provides the text
        // for the unknown path.
        throw LoginItemError(autostartSystemText(ENOENT));
    }
    const auto file = entryFile();
    if (!file) {
        throw LoginItemError(autostartSystemText(ENOENT));
    }
    try {
        // Comes first because the entry cannot be written into a folder that does not exist yet.
        createPrivateDirectories(*autostartFolder_, 0700);
        writeFileAtomically(*file, desktopEntry(*executable_), 0644);
    } catch (const FileError& error) {
        throw LoginItemError(autostartSystemText(error.errorNumber()));
    }
}

void XdgAutostartLoginItem::unregisterItem() {
    const auto file = entryFile();
    if (!file) {
        // With no folder there can be no entry, so there is nothing to remove and no failure to
        // report.
        return;
    }
    std::error_code error;
    std::filesystem::remove(*file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw LoginItemError(error.message());
    }
}

std::string XdgAutostartLoginItem::quotedExecArgument(const std::string& path) {
    // Inside the quotes ", `, $ and \ take a backslash; the string level then doubles every
    // backslash, and a field code's % is doubled so that none is read as one.
    std::string quoted = "\"";
    for (const char c : path) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                // The literal is two backslashes: `/opt/a$b` becomes `"/opt/a\\$b"`. Reading the
                // string value turns the pair into one, and unquoting then turns `\$` into `$`. By
                // the same two steps a backslash in the path needs four.
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

// Writes the autostart key as true and leaves Hidden out, so that status reads a fresh entry back
// as enabled.
std::string XdgAutostartLoginItem::desktopEntry(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvik\n"
           "Exec=" +
           quotedExecArgument(executable.string()) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace ruzovired
