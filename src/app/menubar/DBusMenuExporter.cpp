/*
 * Registers the menu on the bus, builds it when the tray asks for the root, and turns reported
 * clicks into fired keys. rebuild() is the one place that replaces the target and the layout;
 * invalidate() only announces the next revision and leaves the building to the tray's next
 * request. Revision 0 means that nothing has been built yet, and the first build becomes revision
 * 1.
 */
#include "menubar/DBusMenuExporter.h"

#include <algorithm>
#include <utility>

#include <QtCore/QTimer>

#include "menubar/DBusMenuAdaptor.h"
#include "support/SystemLog.h"

namespace ruzovired {

DBusMenuExporter::DBusMenuExporter(const QDBusConnection& bus, MakeMenu makeMenu, QObject* parent)
    : QObject(parent), bus_(bus), makeMenu_(std::move(makeMenu)) {
    // A child of this object, which deletes it; attached before registration so that the object
    // already carries the interface when it appears on the bus.
    new DBusMenuAdaptor(*this);
    exported_ = bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors);
    if (!exported_)
        SystemLog("menubar").warning("menubar: the status menu's object is refused on the session bus: " +
                                     bus_.lastError().message().toStdString());
}

DBusMenuExporter::~DBusMenuExporter() {
    if (exported_)
        bus_.unregisterObject(QString::fromLatin1(objectPath));
}

bool DBusMenuExporter::rebuild(bool opening) {
    const HaloMenu menu = makeMenu_ ? makeMenu_(opening) : HaloMenu{};
    // The keys stay, but their closures belong to the menu just built.
    target_ = std::make_shared<const HaloMenuTarget>(menu.actions);
    auto entries = DBusMenuLayout::entries(menu);
    // A revision the tray was told of already has its number.
    const bool told = std::exchange(stale_, false);
    // The first build is kept even if it is empty, so that the revision leaves 0. Later, equal
    // entries keep their layout and ids, while the target above is replaced all the same.
    if (revision_ > 0 && entries == layout_.entries())
        return false;
    // Numbering goes on where the old layout ended: after ids 1 to 8 the new rows start at 9, so a
    // late click on id 3 finds nothing.
    layout_ = DBusMenuLayout(std::move(entries), layout_.nextId());
    if (!told)
        ++revision_;
    return true;
}

void DBusMenuExporter::invalidate() {
    if (revision_ == 0 || stale_)
        return;
    // Set before the signal, so a nested call returns at once. If revision 4 stands, the tray
    // hears of 5 now and the next rebuild keeps 5 instead of counting to 6.
    stale_ = true;
    emit layoutUpdated(++revision_, DBusMenuLayout::rootId);
}

void DBusMenuExporter::readLayout(int parentId) {
    if (parentId != DBusMenuLayout::rootId)
        return;
    rebuild(false);
    SystemLog("menubar").debug("status menu: the tray reads the exported menu (" + std::to_string(rows()) +
                               " entries)");
}

bool DBusMenuExporter::aboutToShow(int id) {
    if (id != DBusMenuLayout::rootId)
        return false;
    const bool changed = rebuild(true);
    SystemLog("menubar").info("status menu: the tray shows the exported menu (" + std::to_string(rows()) +
                              " entries)");
    if (changed)
        emit layoutUpdated(revision_, DBusMenuLayout::rootId);
    return changed;
}

void DBusMenuExporter::itemEvent(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked"))
        return;
    // The pointer is good only until the next rebuild, so the delayed call takes a copy of the key
    // and a share in the target instead.
    const DBusMenuItem* item = layout_.item(id);
    if (!item || !item->acts())
        return;
    // The tray has its answer before the action runs, which may open a window or quit.
    QTimer::singleShot(0, this, [target = target_, key = item->key] { target->fire(key); });
}

void DBusMenuExporter::refuseCall(const QString& message) {
    // A direct call from within the process has no bus message to answer.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, message);
}

long DBusMenuExporter::rows() const {
    return std::count_if(layout_.entries().begin(), layout_.entries().end(),
                         [](const DBusMenuItem& entry) { return !entry.isSeparator; });
}

}  // namespace ruzovired
