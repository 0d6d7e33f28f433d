#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusVariant>

#include "menubar/DBusMenuEvent.h"
#include "menubar/DBusMenuItemProperties.h"
#include "menubar/DBusMenuLayoutItem.h"
#include "menubar/DBusMenuRemovedProperties.h"

namespace ruzovired {

class DBusMenuExporter;

// The com.canonical.dbusmenu interface (version 3, left to right, status normal, no icon theme
// path) of the exporter it is attached to: the calls a tray makes to read the menu and to report
// clicks go to the exporter, and its layout changes go out as LayoutUpdated. A layout or property
// of an id the current revision does not know is refused with an error. Owned by its exporter, as
// every adaptor; main thread only.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    explicit DBusMenuAdaptor(DBusMenuExporter& exporter);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

  public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ruzovired::DBusMenuLayoutItem& layout);
    ruzovired::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                             const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const ruzovired::DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  signals:
    void ItemsPropertiesUpdated(const ruzovired::DBusMenuItemPropertiesList& updatedProps,
                                const ruzovired::DBusMenuRemovedPropertiesList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    DBusMenuExporter& exporter_;
};

}  // namespace ruzovired
