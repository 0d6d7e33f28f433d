/*
 * Serves one tray item over D-Bus: the setters store what the properties return and signal the
 * panel to read again, while the three click slots all end in the one hook given at construction.
 */
#include "menubar/StatusNotifierItemAdaptor.h"

#include <QtDBus/QDBusMetaType>

#include "support/SkippedHookLog.h"

namespace ruzovired {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject& object, Clicked clicked, QDBusObjectPath menu)
    : QDBusAbstractAdaptor(&object), clicked_(std::move(clicked)), menu_(std::move(menu)) {
    // QtDBus can marshal these types only once they are registered, so this must come before a
    // panel reads the properties.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
}

void StatusNotifierItemAdaptor::setIcon(const QString& name, const StatusNotifierPixmaps& pixmaps) {
    if (name == iconName_ && pixmaps == pixmaps_)
        return;
    iconName_ = name;
    pixmaps_ = pixmaps;
    // Emitted after both members are set, so a panel that reads back finds the new pair.
    emit NewIcon();
}

void StatusNotifierItemAdaptor::setToolTip(const QString& text) {
    if (text == toolTip_)
        return;
    toolTip_ = text;
    emit NewToolTip();
}

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    click(x, y);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) {
    click(x, y);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    click(x, y);
}

void StatusNotifierItemAdaptor::click(int x, int y) {
    if (!hookInstalledOrLogged(clicked_, "the status notifier item's click"))
        return;
    // Both must be zero: (0, 12) is still passed on as a point.
    clicked_(x == 0 && y == 0 ? std::nullopt : std::optional(QPoint(x, y)));
}

}  // namespace ruzovired
