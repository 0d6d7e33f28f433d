#pragma once

#include <functional>
#include <optional>

#include <QtCore/QPoint>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusObjectPath>

#include "menubar/StatusNotifierPixmap.h"
#include "menubar/StatusNotifierToolTip.h"

namespace ruzovired {

// The org.kde.StatusNotifierItem interface of the object it is attached to: what a panel reads
// (an application-status item, active, drawn from `IconName` where the panel's theme has it and
// from `IconPixmap` otherwise, with a tooltip, and `Menu` naming the exported D-Bus menu's object,
// which a panel shows on a right-click (GNOME's AppIndicator extension on a left click too); an item
// without one names the "/NO_DBUSMENU" placeholder, without which that extension never shows the
// item) and the calls it makes. Every click a panel reports (`Activate`, `SecondaryActivate`,
// `ContextMenu`) goes to `clicked` with the point the panel gave, in screen coordinates; a panel that
// does not know the point gives (0, 0), which goes on as no point. Setting content emits the
// matching change signal only when it changed. Owned by its object, as every adaptor; main thread
// only.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(ruzovired::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(ruzovired::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(ruzovired::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(ruzovired::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    using Clicked = std::function<void(std::optional<QPoint> at)>;

    static constexpr const char* noMenu = "/NO_DBUSMENU";

    StatusNotifierItemAdaptor(QObject& object, Clicked clicked, QDBusObjectPath menu);

    void setIcon(const QString& name, const StatusNotifierPixmaps& pixmaps);
    void setToolTip(const QString& text);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("ai.brenvale.ruzovired"); }
    QString title() const { return QStringLiteral("Orvik"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString noName() const { return {}; }
    QString iconName() const { return iconName_; }
    StatusNotifierPixmaps iconPixmap() const { return pixmaps_; }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const { return {{}, {}, toolTip_, {}}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return menu_; }

  public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    void click(int x, int y);

    Clicked clicked_;
    QDBusObjectPath menu_;
    QString iconName_;
    StatusNotifierPixmaps pixmaps_;
    QString toolTip_;
};

}  // namespace ruzovired
