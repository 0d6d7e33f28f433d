/*
 * Puts the tray item on the session bus and keeps it known to the desktop's watcher. Construction
 * exports the menu, makes the adaptor, registers the object and the name, and only then announces
 * the name to the watcher. Later icon and tooltip changes go through the adaptor and menu changes
 * through the exporter. Clicks and menu requests come back through two hooks that are looked up at
 * the time of the call.
 */
#include "menubar/DBusStatusNotifierItemHost.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include "menubar/DBusMenuExporter.h"
#include "menubar/StatusNotifierItemAdaptor.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

const QString itemWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The breathing's frames are all an item shows in turn; more than these is a new set.
constexpr std::size_t keptImages = 160;

}  // namespace

// Members are initialised in the order the class declares them, so menu_ has to stay declared
// before adaptor_, whose menu path depends on whether the export succeeded. For process 4242 the
// service name becomes "org.kde.StatusNotifierItem-4242-1".
DBusStatusNotifierItemHost::DBusStatusNotifierItemHost(const QDBusConnection& bus, QObject* parent)
    : QObject(parent),
      bus_(bus),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())),
      menu_(std::make_unique<DBusMenuExporter>(
          bus_,
          [this](bool opening) {
              // The hook is read on each request, so it may be set after construction; until then
              // the menu is an empty HaloMenu.
              return hookInstalledOrLogged(exportedMenu, "the tray's menu") ? exportedMenu(opening)
                                                                            : HaloMenu{};
          })),
      adaptor_(new StatusNotifierItemAdaptor(
          *this,
          [this](std::optional<QPoint> at) {
              if (hookInstalledOrLogged(activated, "the tray item's click"))
                  activated(at);
          },
          QDBusObjectPath(QString::fromLatin1(menu_->isExported() ? DBusMenuExporter::objectPath
                                                                  : StatusNotifierItemAdaptor::noMenu)))),
      watcherReturns_(itemWatcherService, bus, QDBusServiceWatcher::WatchForRegistration) {
    // The object goes on the bus before the name and the announcement, so that whoever follows the
    // name finds the item there.
    if (!bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors))
        SystemLog("menubar").warning("menubar: the tray item's object is refused on the session bus: " +
                                     bus_.lastError().message().toStdString());
    if (!bus_.registerService(service_))
        SystemLog("menubar").warning(
            "menubar: the tray item's name " + service_.toStdString() +
            " is refused on the session bus: " + bus_.lastError().message().toStdString());
    connect(&watcherReturns_, &QDBusServiceWatcher::serviceRegistered, this,
            &DBusStatusNotifierItemHost::registerWithWatcher);
    // A watcher already running sends no registration signal, so the first announcement is made
    // directly.
    registerWithWatcher();
}

DBusStatusNotifierItemHost::~DBusStatusNotifierItemHost() {
    // The name is given up first, so it is not left pointing at an object that is gone.
    bus_.unregisterService(service_);
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

void DBusStatusNotifierItemHost::registerWithWatcher() {
    auto call =
        QDBusMessage::createMethodCall(itemWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       itemWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // The call is asynchronous, so a slow watcher does not hold up the main thread. The reply's
    // watcher deletes itself when finished, or goes with this host as its child.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError())
            SystemLog("menubar").warning("menubar: the tray's watcher refused the item: " +
                                         finished->error().message().toStdString());
    });
}

void DBusStatusNotifierItemHost::setIcon(const QImage& image, const std::optional<QString>& symbolicName) {
    adaptor_->setIcon(symbolicName.value_or(QString()), pixmapsOf(image));
}

void DBusStatusNotifierItemHost::setToolTip(const std::string& text) {
    adaptor_->setToolTip(QString::fromStdString(text));
}

void DBusStatusNotifierItemHost::menuChanged() {
    menu_->invalidate();
}

std::optional<QRect> DBusStatusNotifierItemHost::anchorGeometry() const {
    return std::nullopt;
}

const StatusNotifierPixmaps& DBusStatusNotifierItemHost::pixmapsOf(const QImage& image) {
    // Copies of a QImage that share their pixels share the cache key, so showing the same frame
    // again skips the encoding.
    if (const auto found = pixmaps_.find(image.cacheKey()); found != pixmaps_.end())
        return found->second;
    // The map is emptied as a whole: with 160 sets kept, the next new image clears them and starts
    // again with one.
    if (pixmaps_.size() >= keptImages)
        pixmaps_.clear();
    StatusNotifierPixmaps made;
    // A null image gives an empty list, which is kept under its key like the others.
    if (!image.isNull())
        made.push_back(StatusNotifierPixmap::fromImage(image));
    return pixmaps_.emplace(image.cacheKey(), std::move(made)).first->second;
}

}  // namespace ruzovired
