#pragma once

#include <filesystem>
#include <optional>

// The freedesktop base folders and the application's own folders below them. A value of $XDG_* that
// is not an absolute path is ignored, as the base-directory rules require; then the folder falls
// back to one below $HOME. Nothing is returned when neither gives an absolute path.
namespace ruzovired::xdg {

std::optional<std::filesystem::path> configHome();
std::optional<std::filesystem::path> dataHome();
std::optional<std::filesystem::path> cacheHome();
std::optional<std::filesystem::path> stateHome();
// $XDG_RUNTIME_DIR, only when it is usable: absolute, a folder of this user with mode 0700. It has
// no fallback.
std::optional<std::filesystem::path> runtimeDir();
// Stands in for $XDG_RUNTIME_DIR when the session has none usable (a root shell, some remote
// sessions): "<parent>/ai.brenvale.ruzovired-<uid>", created with mode 0700. It is used only when it
// is then a real folder (not a link) of this user with mode 0700: one another user made first, or
// with a looser mode, is never taken over. Nothing when it is not.
std::optional<std::filesystem::path> privateRuntimeFallback(const std::filesystem::path& parent = "/tmp");
// Whether a folder can serve as the runtime folder: absolute, a folder of this user, mode 0700.
bool isUsableRuntimeDir(const std::filesystem::path& folder);

std::optional<std::filesystem::path> appConfigDir();
std::optional<std::filesystem::path> appDataDir();
std::optional<std::filesystem::path> appCacheDir();
// Where the event log and the crash breadcrumbs live.
std::optional<std::filesystem::path> logsDir();

}  // namespace ruzovired::xdg
