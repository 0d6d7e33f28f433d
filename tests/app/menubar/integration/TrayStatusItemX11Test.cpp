#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include "common/EventLoopWait.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/SystemTrayStatusItemHost.h"
#include "menubar/TrayStatusItemController.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

const QString trayItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString trayItemPath = QStringLiteral("/StatusNotifierItem");

// The item's tooltip title as a tray reads it: over a connection of its own on another thread, while
// this thread's loop answers.
QString trayToolTip(const QString& service) {
    const QString address = QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    auto reading = std::async(std::launch::async, [service, address] {
        auto bus = QDBusConnection::connectToBus(address, QStringLiteral("tray-reader"));
        auto get = QDBusMessage::createMethodCall(
            service, trayItemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << trayItemInterface << QStringLiteral("ToolTip");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 10'000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("error: ") + reply.errorMessage();
        const auto argument =
            qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().value<QDBusArgument>();
        QString icon;
        QString title;
        QString subtitle;
        argument.beginStructure();
        argument >> icon;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray pixels;
            argument.beginStructure();
            argument >> width >> height >> pixels;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title >> subtitle;
        argument.endStructure();
        return title;
    });
    waitUntil([&] { return reading.wait_for(0s) == std::future_status::ready; }, 20'000);
    return reading.get();
}

void trayActivate(const QString& service) {
    auto activate =
        QDBusMessage::createMethodCall(service, trayItemPath, trayItemInterface, QStringLiteral("Activate"));
    activate << 10 << 10;
    QDBusConnection::sessionBus().asyncCall(activate);
}

StatusItemLabel trayLabelFor(std::string title) {
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h;
    UpcomingMeetingRow row;
    row.meetingExternalId = "m-1";
    row.title = std::move(title);
    row.startsAt = now + 25min;
    StatusItemLabel::Facts facts;
    facts.rows = std::vector<UpcomingMeetingRow>{row};
    facts.meetingNow = now;
    facts.plainNow = now;
    return StatusItemLabel::decide(facts, *ZoneCalendar::named("UTC"));
}

TEST(TrayStatusItemX11, TheItemCarriesTheLabelsLineAndEachActivationOpensAFreshMenuAtThePointer) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !address)
        GTEST_SKIP() << "needs an X display and a session bus of the test's own";
    FakeStatusNotifierWatcher watcher(QString::fromLocal8Bit(address));
    ASSERT_TRUE(watcher.isRunning());
    auto host = std::make_shared<SystemTrayStatusItemHost>(QDBusConnection::sessionBus());
    ASSERT_TRUE(host->hasTray()) << "the watcher is there: the item is made at once";
    int builds = 0;
    TrayStatusItemController controller(
        [] { return MenuBarState::idle; },
        [&] {
            ++builds;
            return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false);
        },
        {host, nullptr, nullptr, [] { return std::chrono::system_clock::now(); },
         [] { return ColorScheme::light; }});
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }));
    const QString service = watcher.items().front();

    EXPECT_TRUE(waitUntil([&] { return trayToolTip(service) == QStringLiteral("Ready to record"); }))
        << trayToolTip(service).toStdString();
    controller.applyLabel(trayLabelFor("T"));
    EXPECT_TRUE(waitUntil([&] { return trayToolTip(service) == QStringLiteral("T \u00b7 in 25m"); }))
        << trayToolTip(service).toStdString();
    controller.applyLabel(trayLabelFor("<b>x</b> & y"));
    EXPECT_TRUE(waitUntil([&] {
        return trayToolTip(service) == QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y \u00b7 in 25m");
    })) << trayToolTip(service).toStdString();

    QCursor::setPos(400, 300);
    trayActivate(service);
    ASSERT_TRUE(waitUntil([&] { return controller.openPopup() && controller.openPopup()->isVisible(); }));
    EXPECT_EQ(builds, 1);
    const QPointer<HaloMenuPopup> first = controller.openPopup();
    EXPECT_LE((first->geometry().topLeft() - QCursor::pos()).manhattanLength(), 2);
    first->close();
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); })) << "closing deletes the menu";
    trayActivate(service);
    ASSERT_TRUE(waitUntil([&] { return controller.openPopup() != nullptr; }));
    EXPECT_EQ(builds, 2) << "every opening builds the menu afresh";
    controller.openPopup()->close();
}

}  // namespace
}  // namespace ruzovired::testing
