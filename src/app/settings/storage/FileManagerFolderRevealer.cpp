/*
 * Turns a folder path into a file URI and decides who shows it. Without a bus connection the
 * opener gets the URI at once; otherwise the opener waits for the reply and is used only if that
 * is an error.
 */
#include "settings/storage/FileManagerFolderRevealer.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtGui/QDesktopServices>

namespace ruzovired {

FileManagerFolderRevealer::FileManagerFolderRevealer()
    : FileManagerFolderRevealer(QDBusConnection::sessionBus(),
                                [](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

FileManagerFolderRevealer::FileManagerFolderRevealer(QDBusConnection bus, Opener opener)
    : bus_(std::move(bus)), opener_(std::move(opener)) {}

void FileManagerFolderRevealer::reveal(const std::filesystem::path& folder) const {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    if (!bus_.isConnected()) {
        opener_(url);
        return;
    }
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    // The reply can arrive after this object is gone, so the handler keeps copies of the URI and
    // the opener. The watcher is still emitting here, hence deleteLater.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url, opener = opener_] {
        if (watcher->isError()) {
            opener(url);
        }
        watcher->deleteLater();
    });
}

}  // namespace ruzovired
