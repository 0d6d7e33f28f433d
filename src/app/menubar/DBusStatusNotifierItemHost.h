#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusServiceWatcher>

#include "menubar/StatusItemHost.h"
#include "menubar/StatusNotifierPixmap.h"

namespace ruzovired {

class DBusMenuExporter;
class StatusNotifierItemAdaptor;

// The tray item served as a StatusNotifierItem over D-Bus by the application itself, so that the
// point a panel reports with a click reaches `activated` (the toolkit's own item drops it). It
// owns the name "org.kde.StatusNotifierItem-<pid>-1" with the item at /StatusNotifierItem on the
// given bus, and registers with org.kde.StatusNotifierWatcher at once and again whenever a watcher
// comes back (a panel restarted). An icon with a symbolic name goes out as that name with the
// image's pixels beside it; each image is encoded once. The status menu from `exportedMenu` is
// exported beside the item (DBusMenuExporter) and the item's `Menu` names it; a menu object the bus
// refuses leaves the item without one. The panel tells no icon geometry. A name or an object the
// bus refuses, or a watcher that refuses the item, is logged; the item then shows nowhere. Main
// thread only; the bus connection must dispatch on it.
class DBusStatusNotifierItemHost : public QObject, public StatusItemHost {
    Q_OBJECT

  public:
    static constexpr const char* objectPath = "/StatusNotifierItem";
    // Every new icon is a signal after which the panel reads all the item's properties again,
    // decodes the pixmaps and repaints, in its own process, in the X server and in the bus. On
    // Xfce's panel each new icon a second costs its tray about a quarter of a percent of a core:
    // every frame, 30 a second, cost it 5 to 8 %; four frames a breath (brightest, halfway,
    // faintest, halfway), 1.7 a second, cost it 0.3 to 0.4 %.
    static constexpr double breathingIconChangesPerSecond = 30.0 / 18;

    explicit DBusStatusNotifierItemHost(const QDBusConnection& bus, QObject* parent = nullptr);
    ~DBusStatusNotifierItemHost() override;

    void setIcon(const QImage& image, const std::optional<QString>& symbolicName) override;
    void setToolTip(const std::string& text) override;
    std::optional<QRect> anchorGeometry() const override;
    double iconChangesPerSecond() const override { return breathingIconChangesPerSecond; }
    void menuChanged() override;

    const QString& serviceName() const { return service_; }

  private:
    void registerWithWatcher();
    const StatusNotifierPixmaps& pixmapsOf(const QImage& image);

    QDBusConnection bus_;
    QString service_;
    std::unique_ptr<DBusMenuExporter> menu_;
    StatusNotifierItemAdaptor* adaptor_;
    QDBusServiceWatcher watcherReturns_;
    std::map<qint64, StatusNotifierPixmaps> pixmaps_;
};

}  // namespace ruzovired
