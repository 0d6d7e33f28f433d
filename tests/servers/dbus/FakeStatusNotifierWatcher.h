#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

namespace ruzovired::testing {

class FakeStatusNotifierWatcherEndpoint;

// Plays the desktop's tray watcher (org.kde.StatusNotifierWatcher) on a bus, on a thread of its own
// so that the toolkit's blocking calls to it are answered: a host is always registered, and every
// item that registers is kept as "<sender>/<path or service>". Thread-safe.
class FakeStatusNotifierWatcher {
  public:
    explicit FakeStatusNotifierWatcher(QString busAddress);
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    bool isRunning() const;
    // The items' bus names, in the order they registered.
    QStringList items() const;
    void addItem(const QString& item);

  private:
    void onWatcherThread(const std::function<void()>& task);

    QString address_;
    QThread thread_;
    std::unique_ptr<QObject> anchor_;
    std::unique_ptr<FakeStatusNotifierWatcherEndpoint> endpoint_;
    QString connectionName_;
    mutable std::mutex mutex_;
    bool running_ = false;
    QStringList items_;
};

}  // namespace ruzovired::testing
