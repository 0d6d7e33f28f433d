#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "settings/login/LoginItemControlling.h"

namespace ruzovired {

// The open-at-login entry as a desktop file in the user's own autostart folder
// ("ai.brenvale.ruzovired.desktop"). It counts as enabled while it exists and neither hides itself
// nor turns autostart off; it is not found when the program's own path is unknown. Registering
// writes the entry atomically (mode 0644) with the program's path quoted for the Exec key; removing
// an absent entry succeeds. Failures throw LoginItemError with the system's text. Main thread only.
class XdgAutostartLoginItem final : public LoginItemControlling {
  public:
    static constexpr const char* kFileName = "ai.brenvale.ruzovired.desktop";

    // The autostart folder below the configuration home, and this process's executable.
    static XdgAutostartLoginItem forThisProcess();

    XdgAutostartLoginItem(std::optional<std::filesystem::path> autostartFolder,
                          std::optional<std::filesystem::path> executable);

    LoginItemStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;

    // The entry's text for a program path, with the Exec value escaped for both quoting levels.
    static std::string desktopEntry(const std::filesystem::path& executable);
    // The path as one quoted Exec argument, escaped for the string level too.
    static std::string quotedExecArgument(const std::string& path);

  private:
    std::optional<std::filesystem::path> entryFile() const;

    std::optional<std::filesystem::path> autostartFolder_;
    std::optional<std::filesystem::path> executable_;
};

}  // namespace ruzovired
