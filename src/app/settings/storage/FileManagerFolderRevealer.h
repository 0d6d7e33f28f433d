#pragma once

#include <filesystem>
#include <functional>

#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

namespace ruzovired {

// Shows a folder in the desktop's file manager: asks org.freedesktop.FileManager1 to show the
// folder's file URI, and when no file manager answers on the bus (or the call fails) opens the
// folder's URI with the desktop's opener. Only a URI leaves: never a command line. Main thread;
// the answer is awaited without blocking.
class FileManagerFolderRevealer {
  public:
    using Opener = std::function<void(const QUrl&)>;

    // The session bus and QDesktopServices::openUrl.
    FileManagerFolderRevealer();
    FileManagerFolderRevealer(QDBusConnection bus, Opener opener);

    void reveal(const std::filesystem::path& folder) const;

  private:
    QDBusConnection bus_;
    Opener opener_;
};

}  // namespace ruzovired
