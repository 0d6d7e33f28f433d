#pragma once

#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtGui/QImage>

#include "menubar/StatusItemHost.h"
#include "menubar/TrayIconCache.h"

class QSystemTrayIcon;
class QDBusServiceWatcher;

namespace ruzovired {

class DBusStatusNotifierItemHost;

// The tray item of the desktop: a StatusNotifierItem served by DBusStatusNotifierItemHost when
// org.kde.StatusNotifierWatcher is on the session bus, else QSystemTrayIcon's XEmbed icon. The item
// is made at once when either tray is there already, or else when a watcher comes or a short wait
// is over, because the toolkit decides once per process which tray exists; icon and tooltip set
// before then are applied when it appears. When none exists once the wait is over, `trayMissing`
// says so, once. An icon with a symbolic name goes out as that name with the image's pixmaps beside
// it, so a StatusNotifierItem host draws its theme's symbolic icon in its panel's colour and falls
// back to the pixmaps. A StatusNotifierItem exports the status menu from `exportedMenu`, which its
// panel shows on a right-click; every click the panel reports activates, with the point it reports
// or, on an XEmbed tray, the pointer's, which is on the icon then. Main thread only.
class SystemTrayStatusItemHost : public QObject, public StatusItemHost {
    Q_OBJECT

  public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    explicit SystemTrayStatusItemHost(const QDBusConnection& sessionBus, QObject* parent = nullptr);
    ~SystemTrayStatusItemHost() override;

    void setIcon(const QImage& image, const std::optional<QString>& symbolicName) override;
    void setToolTip(const std::string& text) override;
    std::optional<QRect> anchorGeometry() const override;
    // The StatusNotifierItem's rate; every breathing frame for an XEmbed icon, which this process
    // paints, and while there is no tray yet.
    double iconChangesPerSecond() const override;
    void menuChanged() override;
    bool hasTray() const { return tray_ != nullptr || item_ != nullptr; }
    // Whether a tray manager holds the XEmbed tray selection of this process's X screen.
    static bool xembedTrayOnDisplay();

  signals:
    // Nothing shows the item: the application needs another way to its menu.
    void trayMissing();

  private:
    bool watcherOnBus() const;
    void createStatusNotifierItem();
    void createXEmbedTray();

    QDBusConnection bus_;
    std::unique_ptr<DBusStatusNotifierItemHost> item_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer fallback_;
    TrayIconCache icons_;
    QImage icon_;
    std::optional<QString> symbolicName_;
    QString toolTip_;
};

}  // namespace ruzovired
