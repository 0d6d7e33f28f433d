#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace ruzovired::testing {

// A desktop portal's Settings interface on a private bus of its own: a dbus-daemon started for the
// test and stopped (by its own process) at the end. Values are set by the test; a change is
// announced as the portal does.
class FakeDesktopPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

  public:
    // `readOne` false: the portal only answers the older Read call.
    explicit FakeDesktopPortal(bool readOne = true);
    ~FakeDesktopPortal() override;

    bool isRunning() const { return started_; }
    // The connection the application side uses.
    QDBusConnection clientBus() const;
    void setValue(const QString& nameSpace, const QString& key, const QVariant& value);
    // Changes a value and announces it with SettingChanged.
    void changeValue(const QString& nameSpace, const QString& key, const QVariant& value);

  public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key);
    QDBusVariant Read(const QString& nameSpace, const QString& key);

  private:
    QProcess daemon_;
    QString address_;
    bool started_ = false;
    bool readOne_;
    QMap<QString, QVariant> values_;
};

}  // namespace ruzovired::testing
