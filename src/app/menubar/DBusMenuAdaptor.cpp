/*
 * Answers a menu host's bus calls through the exporter: reads look at its current layout, events
 * and about-to-show notices go to its own methods. Only GetLayout and the about-to-show calls can
 * lead to a new build of the menu; the other calls work on the ids of the layout that stands.
 * GetLayout and GetProperty refuse an unknown id with an error reply, while the group calls skip
 * it or list it among the errors.
 */
#include "menubar/DBusMenuAdaptor.h"

#include <QtDBus/QDBusMetaType>

#include "menubar/DBusMenuExporter.h"

namespace ruzovired {

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenuExporter& exporter)
    : QDBusAbstractAdaptor(&exporter), exporter_(exporter) {
    // QtDBus can marshal these types only once their stream operators are registered, so this must
    // precede any call or signal that carries one.
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
    qDBusRegisterMetaType<DBusMenuRemovedProperties>();
    qDBusRegisterMetaType<DBusMenuRemovedPropertiesList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    connect(&exporter_, &DBusMenuExporter::layoutUpdated, this,
            [this](unsigned revision, int parentId) { emit LayoutUpdated(revision, parentId); });
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    // For the root this may install a new layout, so it has to come before both the lookup and the
    // revision returned below.
    exporter_.readLayout(parentId);
    if (auto laid = exporter_.layout().layout(parentId, recursionDepth, propertyNames))
        layout = std::move(*laid);
    else
        exporter_.refuseCall(QStringLiteral("no menu item has the id %1").arg(parentId));
    return exporter_.revision();
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames) {
    DBusMenuItemPropertiesList found;
    for (const int id : ids) {
        if (auto properties = exporter_.layout().properties(id, propertyNames))
            found.append({id, std::move(*properties)});
    }
    return found;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    const auto properties = exporter_.layout().properties(id, {name});
    if (!properties) {
        // Sending an error reply turns off the automatic one, so the value returned after it does
        // not reach the bus.
        exporter_.refuseCall(QStringLiteral("no menu item has the id %1").arg(id));
        return QDBusVariant(QString());
    }
    // An item can be known and still lack the name: a separator has no "label", for example.
    if (!properties->contains(name)) {
        exporter_.refuseCall(QStringLiteral("the item %1 has no property %2").arg(id).arg(name));
        return QDBusVariant(QString());
    }
    return QDBusVariant(properties->value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    exporter_.itemEvent(id, eventId);
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const auto& event : events) {
        // The root's id counts as known, so an event on it is not reported as an error, though
        // itemEvent finds no row to act on.
        if (exporter_.layout().contains(event.id))
            exporter_.itemEvent(event.id, event.eventId);
        else
            idErrors.append(event.id);
    }
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int id) {
    return exporter_.aboutToShow(id);
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    // Ids are checked one at a time because preparing the root may renumber the menu: in the list
    // 0, 5 the id 5 is looked up in the layout that the root's rebuild left.
    for (const int id : ids) {
        if (!exporter_.layout().contains(id))
            idErrors.append(id);
        else if (exporter_.aboutToShow(id))
            updatesNeeded.append(id);
    }
    return updatesNeeded;
}

}  // namespace ruzovired
