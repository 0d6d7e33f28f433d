#include "menubar/SystemTrayStatusItemHost.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusServiceWatcher>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QSystemTrayIcon>

#include "menubar/BreathDriver.h"
#include "menubar/DBusStatusNotifierItemHost.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// The screen of "host:display.screen"; the tray selection is per screen.
int displayScreen() {
    const QByteArray display = qgetenv("DISPLAY");
    const auto colon = display.lastIndexOf(':');
    const auto dot = colon < 0 ? -1 : display.indexOf('.', colon);
    bool valid = false;
    const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&valid);
    return valid ? screen : 0;
}

// The application's X11 connection; nothing on another platform.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool SystemTrayStatusItemHost::xembedTrayOnDisplay() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(displayScreen());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
            nullptr),
        &std::free);
    if (!atom)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

SystemTrayStatusItemHost::SystemTrayStatusItemHost(const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent), bus_(sessionBus) {
    const QString service = QString::fromLatin1(watcherService);
    // A tray already on the desktop takes the item at once: a watcher on the bus, else a tray that
    // holds the display's XEmbed selection.
    if (watcherOnBus()) {
        createStatusNotifierItem();
        return;
    }
    if (xembedTrayOnDisplay()) {
        createXEmbedTray();
        return;
    }
    watcher_ = new QDBusServiceWatcher(service, sessionBus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &SystemTrayStatusItemHost::createStatusNotifierItem);
    // Without either, a watcher or an XEmbed tray may still come up with the session.
    fallback_.setSingleShot(true);
    fallback_.setInterval(std::chrono::seconds(3));
    connect(&fallback_, &QTimer::timeout, this, [this] {
        if (watcherOnBus())
            createStatusNotifierItem();
        else
            createXEmbedTray();
    });
    fallback_.start();
}

bool SystemTrayStatusItemHost::watcherOnBus() const {
    const auto* bus = bus_.interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(watcherService));
}

SystemTrayStatusItemHost::~SystemTrayStatusItemHost() = default;

void SystemTrayStatusItemHost::createStatusNotifierItem() {
    if (hasTray())
        return;
    fallback_.stop();
    item_ = std::make_unique<DBusStatusNotifierItemHost>(bus_);
    item_->activated = [this](std::optional<QPoint> at) {
        if (hookInstalledOrLogged(activated, "the tray icon's activation"))
            activated(at);
    };
    item_->exportedMenu = [this](bool opening) {
        return hookInstalledOrLogged(exportedMenu, "the tray's menu") ? exportedMenu(opening) : HaloMenu{};
    };
    item_->setToolTip(toolTip_.toStdString());
    if (!icon_.isNull())
        item_->setIcon(icon_, symbolicName_);
}

void SystemTrayStatusItemHost::createXEmbedTray() {
    if (hasTray())
        return;
    fallback_.stop();
    const bool missing = !QSystemTrayIcon::isSystemTrayAvailable();
    if (missing)
        SystemLog("menubar").warning(
            "menubar: no tray on this desktop; the Halo keeps the Orvik mark for the "
            "menu, and a second launch opens the Settings window");
    tray_ = std::make_unique<QSystemTrayIcon>();
    // A click on an XEmbed icon is the X pointer's own: the pointer is on the icon.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        if (hookInstalledOrLogged(activated, "the tray icon's activation"))
            activated(QCursor::pos());
    });
    tray_->setToolTip(toolTip_);
    // A tray item without an icon is refused; it shows with its first one.
    if (!icon_.isNull())
        setIcon(icon_, symbolicName_);
    if (missing)
        emit trayMissing();
}

void SystemTrayStatusItemHost::setIcon(const QImage& image, const std::optional<QString>& symbolicName) {
    icon_ = image;
    symbolicName_ = symbolicName;
    if (item_)
        item_->setIcon(image, symbolicName);
    if (!tray_)
        return;
    tray_->setIcon(icons_.icon(image, symbolicName));
    if (tray_->isVisible())
        return;
    tray_->show();
    // The XEmbed dock request leaves at once rather than when the loop next waits: the launch goes
    // on with work that blocks it.
    if (xcb_connection_t* connection = x11Connection())
        xcb_flush(connection);
}

void SystemTrayStatusItemHost::setToolTip(const std::string& text) {
    toolTip_ = QString::fromStdString(text);
    if (item_)
        item_->setToolTip(text);
    if (tray_)
        tray_->setToolTip(toolTip_);
}

void SystemTrayStatusItemHost::menuChanged() {
    if (item_)
        item_->menuChanged();
}

double SystemTrayStatusItemHost::iconChangesPerSecond() const {
    return item_ ? item_->iconChangesPerSecond() : BreathDriver::everyFramePerSecond;
}

std::optional<QRect> SystemTrayStatusItemHost::anchorGeometry() const {
    if (!tray_)
        return std::nullopt;
    const QRect geometry = tray_->geometry();
    return geometry.isEmpty() ? std::nullopt : std::optional(geometry);
}

}  // namespace ruzovired
