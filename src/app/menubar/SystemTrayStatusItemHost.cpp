#include "menubar/SystemTrayStatusItemHost.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusServiceWatcher>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QSystemTrayIcon>

namespace ruzovired {

SystemTrayStatusItemHost::SystemTrayStatusItemHost(const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent) {
    const QString service = QString::fromLatin1(watcherService);
    const auto* bus = sessionBus.interface();
    if (bus && bus->isServiceRegistered(service)) {
        createTray();
        return;
    }
    watcher_ = new QDBusServiceWatcher(service, sessionBus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &SystemTrayStatusItemHost::createTray);
    // Without a watcher an XEmbed tray may still come up with the session.
    fallback_.setSingleShot(true);
    fallback_.setInterval(std::chrono::seconds(3));
    connect(&fallback_, &QTimer::timeout, this, &SystemTrayStatusItemHost::createTray);
    fallback_.start();
}

SystemTrayStatusItemHost::~SystemTrayStatusItemHost() = default;

void SystemTrayStatusItemHost::createTray() {
    if (tray_)
        return;
    fallback_.stop();
    tray_ = std::make_unique<QSystemTrayIcon>();
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        if (activated)
            activated();
    });
    tray_->setToolTip(toolTip_);
    // A tray item without an icon is refused; it shows with its first one.
    if (!icon_.isNull())
        setIcon(icon_);
}

void SystemTrayStatusItemHost::setIcon(const QImage& image) {
    icon_ = image;
    if (!tray_)
        return;
    tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    if (!tray_->isVisible())
        tray_->show();
}

void SystemTrayStatusItemHost::setToolTip(const std::string& text) {
    toolTip_ = QString::fromStdString(text);
    if (tray_)
        tray_->setToolTip(toolTip_);
}

std::optional<QRect> SystemTrayStatusItemHost::anchorGeometry() const {
    if (!tray_)
        return std::nullopt;
    const QRect geometry = tray_->geometry();
    return geometry.isEmpty() ? std::nullopt : std::optional(geometry);
}

}  // namespace ruzovired
