/*
 * Runs the tray item and its exported menu against a private bus, with a fake watcher, a fake
 * panel and a fake menu client at the other end. The item and its clients share one thread, so the
 * clients send calls asynchronously and turn the event loop until the answer is in. The tests
 * follow an item from registration through property reads, clicks and change signals to a watcher
 * that restarts. Where a test counts signals, it first makes a round trip to be sure the
 * subscription stands, and another at the end so that surplus signals are counted too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

#include "app/menubar/BreathTimerStandIn.h"
#include "common/EventLoopWait.h"
#include "menubar/DBusMenuLayoutItem.h"
#include "menubar/DBusStatusNotifierItemHost.h"
#include "menubar/StatusNotifierToolTip.h"
#include "menubar/TrayStatusItemController.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"
#include "servers/dbus/PrivateBus.h"

namespace ruzovired::testing {
namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A panel on the private bus: reads the item's properties, clicks it and counts its change signals,
// all without blocking this thread, whose loop answers for the item.
class FakePanel : public QObject {
    Q_OBJECT

  public:
    // Qt hands back the connection already open under a name, so only one FakePanel can live at a
    // time, and the destructor must close the name before another test connects to its own private
    // bus.
    FakePanel(const QString& address, QString service)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-panel"))),
          service_(std::move(service)) {
        // NewIcon is left out of this list because it has its own slot, which raises both
        // counters. Listing it here too would count each icon twice in signalsHeard.
        for (const char* name : {"NewTitle", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip", "NewStatus"})
            bus_.connect(service_, QStringLiteral("/StatusNotifierItem"), itemInterface,
                         QString::fromLatin1(name), this, SLOT(heard()));
        bus_.connect(service_, QStringLiteral("/StatusNotifierItem"), itemInterface,
                     QStringLiteral("NewIcon"), this, SLOT(heardIcon()));
    }
    ~FakePanel() override { QDBusConnection::disconnectFromBus(QStringLiteral("fake-panel")); }

    // A blocking call would stop the loop that has to serve the item and so never get its answer.
    // If the wait ends before the reply arrives, reply() gives an invalid message, which callers
    // must expect.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(service_, QStringLiteral("/StatusNotifierItem"),
                                                      interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message);
        waitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    QVariant property(const QString& name) {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {itemInterface, name});
        // A failed read comes back as an "error: ..." string instead of an empty value, so a
        // comparison that fails prints what the bus said.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("error: ") + reply.errorMessage();
        // Properties.Get wraps its result in a D-Bus variant, which has to be opened before the
        // value can be compared with a plain one.
        return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    }
    // The reply is dropped: what a click did is seen through the host's activated callback, not
    // here.
    void click(const char* method, int x, int y) { call(itemInterface, QString::fromLatin1(method), {x, y}); }

    // Change signals of every kind, and of them the new icons.
    int signalsHeard = 0;
    int iconsHeard = 0;

  private slots:
    void heard() { ++signalsHeard; }
    // Counts in both totals, so the two are equal exactly when no other kind of change was heard.
    void heardIcon() {
        ++iconsHeard;
        heard();
    }

  private:
    QDBusConnection bus_;
    QString service_;
};

// A tray's menu client on the private bus: reads the exported menu as a host does and reports
// clicks on it, without blocking this thread, whose loop answers for the menu.
class FakeMenuHost : public QObject {
    Q_OBJECT

  public:
    // The path is the one the item names in its Menu property, so a test can follow the same way
    // to the menu as a real tray. The connection name has the same limit as the panel's: one
    // FakeMenuHost at a time.
    FakeMenuHost(const QString& address, QString service, const QString& path)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-menu-host"))),
          service_(std::move(service)),
          path_(path) {
        bus_.connect(service_, path_, menuInterface, QStringLiteral("LayoutUpdated"), this,
                     SLOT(heardLayoutUpdated(uint, int)));
    }
    ~FakeMenuHost() override { QDBusConnection::disconnectFromBus(QStringLiteral("fake-menu-host")); }

    // The interface can be replaced because the menu's own properties, such as Version, are read
    // through the standard properties interface on the same path.
    QDBusMessage call(const QString& method, const QVariantList& arguments,
                      const QString& interface = menuInterface) {
        auto message = QDBusMessage::createMethodCall(service_, path_, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message);
        waitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    // The whole layout with every property, and the revision it belongs to.
    std::pair<uint, DBusMenuLayoutItem> layout() {
        // The arguments are the root's id 0, -1 for unlimited depth and an empty list for all
        // properties.
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            // A fatal assertion cannot be used in a function that returns a value, so a bad reply
            // records a failure and returns revision 0 with an empty root. Callers should check
            // the number of children before indexing.
            ADD_FAILURE() << "GetLayout: " << reply.errorMessage().toStdString();
            return {};
        }
        DBusMenuLayoutItem root;
        // The layout is a nested structure that Qt leaves marshalled in a QDBusArgument, so it has
        // to be streamed out by hand.
        reply.arguments().at(1).value<QDBusArgument>() >> root;
        return {reply.arguments().at(0).toUInt(), root};
    }
    void click(int id) {
        // The types have to match the protocol's Event: the id, the kind of event, its data
        // wrapped as a variant and an unsigned timestamp, which is why the last zero is 0u.
        call(QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    static inline const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
    std::vector<uint> revisionsHeard;

  private slots:
    void heardLayoutUpdated(uint revision, int) { revisionsHeard.push_back(revision); }

  private:
    QDBusConnection bus_;
    QString service_;
    QString path_;
};

// The id of the top-level row with that label, as a host reads it; -1 when there is none.
int menuRowId(const DBusMenuLayoutItem& root, const QString& label) {
    // Submenus are not searched, and of two rows with the same label the first one wins.
    for (const auto& child : root.children) {
        if (child.properties.value(QStringLiteral("label")).toString() == label)
            return child.id;
    }
    return -1;
}

template <typename T>
T demarshalled(const QVariant& value) {
    // Works only for values that arrive still marshalled, that is for structures and arrays. Plain
    // strings and numbers are already unpacked by Qt.
    T result{};
    value.value<QDBusArgument>() >> result;
    return result;
}

class DBusStatusNotifierItemHostTest : public ::testing::Test {
  protected:
    // The order of these members matters: the watcher and the connection need the bus's address,
    // and being destroyed in reverse they go before the bus does. The watcher is optional so that
    // a test can take it away and start another.
    PrivateBus privateBus;
    std::optional<FakeStatusNotifierWatcher> watcher{std::in_place, privateBus.address()};
    QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("item-test"));

    // Frees the connection's name, since the next test has a new bus and would otherwise be handed
    // the connection to this one.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("item-test")); }
};

TEST_F(DBusStatusNotifierItemHostTest, APanelReadsTheItemAndItsClicksCarryTheirPoint) {
    ASSERT_TRUE(watcher->isRunning());
    DBusStatusNotifierItemHost host(bus);
    std::vector<std::optional<QPoint>> clicks;
    host.activated = [&](std::optional<QPoint> at) { clicks.push_back(at); };
    // Registration reaches the watcher over the bus, so the service name shows up only after the
    // loop has turned.
    ASSERT_TRUE(waitUntil([&] { return watcher->items().contains(host.serviceName()); }))
        << watcher->items().join(QStringLiteral(", ")).toStdString();

    // Four different bytes per pixel expose a wrong channel order. qRgba takes red, green, blue,
    // alpha, so 11 22 33 44 must travel as 44 11 22 33, and the opaque second pixel as ff aa bb
    // cc.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x44));
    image.setPixel(1, 0, qRgba(0xaa, 0xbb, 0xcc, 0xff));
    host.setIcon(image, QStringLiteral("ai.brenvale.ruzovired-symbolic"));
    host.setToolTip("Not signed in");

    FakePanel panel(privateBus.address(), host.serviceName());
    struct Property {
        const char* name;
        QVariant value;
    };
    const std::vector<Property> properties{
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Id", QStringLiteral("ai.brenvale.ruzovired")},
        {"Status", QStringLiteral("Active")},
        {"IconName", QStringLiteral("ai.brenvale.ruzovired-symbolic")},
        {"ItemIsMenu", false},
        {"WindowId", 0},
    };
    for (const auto& p : properties)
        EXPECT_EQ(panel.property(QString::fromLatin1(p.name)), p.value) << p.name;
    EXPECT_EQ(panel.property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/MenuBar"));
    const auto pixmaps = demarshalled<StatusNotifierPixmaps>(panel.property(QStringLiteral("IconPixmap")));
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].width, 2);
    EXPECT_EQ(pixmaps[0].height, 1);
    EXPECT_EQ(pixmaps[0].argb, QByteArray::fromHex("44112233ffaabbcc")) << "ARGB, in network byte order";
    EXPECT_EQ(demarshalled<StatusNotifierToolTip>(panel.property(QStringLiteral("ToolTip"))).title,
              QStringLiteral("Not signed in"));

    struct Click {
        const char* method;
        int x;
        int y;
        std::optional<QPoint> heard;
    };
    // All three methods end in the same activated callback with the point they were given. A click
    // at 0,0 is the special case: it counts as having no point and arrives as nullopt.
    const std::vector<Click> panelClicks{
        {"Activate", 1420, 12, QPoint(1420, 12)},
        {"ContextMenu", 1400, 1060, QPoint(1400, 1060)},
        {"SecondaryActivate", 30, 700, QPoint(30, 700)},
        {"Activate", 0, 0, std::nullopt},
    };
    for (const auto& c : panelClicks) {
        // Emptied before each click, so the comparison also proves that one click calls back
        // exactly once.
        clicks.clear();
        panel.click(c.method, c.x, c.y);
        EXPECT_TRUE(waitUntil([&] { return !clicks.empty(); })) << c.method;
        EXPECT_EQ(clicks, std::vector<std::optional<QPoint>>{c.heard})
            << c.method << " " << c.x << "," << c.y;
    }
}

TEST_F(DBusStatusNotifierItemHostTest, ATrayShowsTheExportedStatusMenuAndItsClickFiresTheRowOnce) {
    using Row = HaloMenuStatus::Row;
    DBusStatusNotifierItemHost host(bus);
    host.activated = [](std::optional<QPoint>) {};
    std::vector<std::string> fired;
    std::string headline = "Ready to record";
    // The menu is built anew on each request and reads headline by reference, so changing that
    // variable is enough to make the next build differ.
    host.exportedMenu = [&](bool) {
        HaloMenu menu;
        menu.block = HaloMenuStatus{};
        menu.block->headline = headline;
        menu.block->showsIdentity = false;
        menu.block->rows = {Row::meetings, Row::quit};
        menu.actions.onOpenMeetings = [&] { fired.push_back("meetings"); };
        menu.actions.onQuit = [&] { fired.push_back("quit"); };
        return menu;
    };
    FakePanel panel(privateBus.address(), host.serviceName());
    const QString path = panel.property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_EQ(path, QStringLiteral("/MenuBar"));
    FakeMenuHost tray(privateBus.address(), host.serviceName(), path);

    const auto [revision, root] = tray.layout();
    // Five rows: headline, separator, Meetings, separator, Quit.
    ASSERT_EQ(root.children.size(), 5) << "the headline, then each row after a separator";
    EXPECT_EQ(root.children[0].properties.value(QStringLiteral("enabled")), false);
    EXPECT_EQ(root.children[1].properties.value(QStringLiteral("type")), QStringLiteral("separator"));
    const QDBusMessage version =
        tray.call(QStringLiteral("Get"), {FakeMenuHost::menuInterface, QStringLiteral("Version")},
                  QStringLiteral("org.freedesktop.DBus.Properties"));
    ASSERT_EQ(version.arguments().size(), 1) << version.errorMessage().toStdString();
    EXPECT_EQ(qvariant_cast<QDBusVariant>(version.arguments().at(0)).variant(), 3u);

    tray.click(menuRowId(root, QStringLiteral("Quit")));
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }));
    // Opening the menu again without a change must neither fire Quit a second time nor announce a
    // new revision. The round trip also gives either of them time to show.
    tray.call(QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(fired, std::vector<std::string>{"quit"});
    EXPECT_TRUE(tray.revisionsHeard.empty()) << "the menu read the same";

    // Only the headline differs now. AboutToShow has to answer true and LayoutUpdated has to be
    // heard once, with the same revision that the next GetLayout reports.
    headline = "Recording";
    const QDBusMessage shown = tray.call(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(shown.arguments().size(), 1) << shown.errorMessage().toStdString();
    EXPECT_TRUE(shown.arguments().at(0).toBool()) << "the tray's layout is out of date";
    EXPECT_TRUE(waitUntil([&] { return !tray.revisionsHeard.empty(); }));
    const auto [newRevision, newRoot] = tray.layout();
    EXPECT_EQ(tray.revisionsHeard, std::vector<uint>{newRevision});
    EXPECT_GT(newRevision, revision);
    EXPECT_EQ(newRoot.children.at(0).properties.value(QStringLiteral("label")), QStringLiteral("Recording"));
    // The same row is clicked by its old id and then by its new one. If the old id still fired,
    // "meetings" would be recorded twice instead of once.
    tray.click(menuRowId(root, QStringLiteral("Meetings\u2026")));
    tray.click(menuRowId(newRoot, QStringLiteral("Meetings\u2026")));
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 2; }));
    EXPECT_EQ(fired, (std::vector<std::string>{"quit", "meetings"}))
        << "the older revision's id fired nothing";
    // An id from the earlier revision gets a D-Bus error, not an empty layout.
    EXPECT_EQ(tray.call(QStringLiteral("GetLayout"), {root.children[0].id, -1, QStringList()}).type(),
              QDBusMessage::ErrorMessage);
}

TEST_F(DBusStatusNotifierItemHostTest, AnItemWhoseMenuTheBusRefusesNamesNoMenu) {
    QObject taken;
    // A connection holds one object per path, so occupying /MenuBar first makes the host's own
    // registration there fail. The item must then name /NO_DBUSMENU instead of a path that is not
    // its menu.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/MenuBar"), &taken));
    DBusStatusNotifierItemHost host(bus);
    host.activated = [](std::optional<QPoint>) {};
    FakePanel panel(privateBus.address(), host.serviceName());

    EXPECT_EQ(panel.property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/NO_DBUSMENU"));
    bus.unregisterObject(QStringLiteral("/MenuBar"));
}

TEST_F(DBusStatusNotifierItemHostTest, APanelHearsOfAChangeOnlyWhenThereIsOne) {
    DBusStatusNotifierItemHost host(bus);
    host.activated = [](std::optional<QPoint>) {};
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The first icon and tooltip are set before the panel exists, so their signals are not part of
    // the count.
    host.setIcon(image, std::nullopt);
    host.setToolTip("Ready to record");
    FakePanel panel(privateBus.address(), host.serviceName());
    // The panel's match rules are in place once a call made after them has its answer.
    panel.property(QStringLiteral("Status"));

    // Setting an equal icon and tooltip must send nothing. Only the green image and the new text
    // below differ, which makes two signals out of four calls.
    host.setIcon(image, std::nullopt);
    host.setToolTip("Ready to record");
    QImage other(4, 4, QImage::Format_ARGB32);
    other.fill(Qt::green);
    host.setIcon(other, std::nullopt);
    host.setToolTip("Recording");

    EXPECT_TRUE(waitUntil([&] { return panel.signalsHeard >= 2; }));
    // The bus delivers one sender's messages in order, so a third signal sent before this answer
    // would have been counted by now.
    panel.property(QStringLiteral("Status"));
    EXPECT_EQ(panel.signalsHeard, 2) << "one new icon and one new tooltip";
    // An icon set without a theme name reads as an empty string, not as an error.
    EXPECT_EQ(panel.property(QStringLiteral("IconName")), QString());
}

// A panel fetches the pixmaps and repaints after each new icon: over one breath it hears no more
// of them than it takes, and no other change.
TEST_F(DBusStatusNotifierItemHostTest, ABreathingItemSignalsOnlyTheNewIconsThePanelTakes) {
    using namespace std::chrono_literals;
    auto host = std::make_shared<DBusStatusNotifierItemHost>(bus);
    // The controller's clock returns this variable, so the breath runs on the test's time and not
    // on the wall clock.
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200)) + 437ms;
    TrayStatusItemController controller(
        [] { return MenuBarState::recording; }, [] { return HaloMenu{}; },
        {host, nullptr, nullptr, [&] { return now; }, [] { return ColorScheme::light; }});
    // Applied before the panel connects, so that only the frames of the breath are counted.
    controller.applyLabel(StatusItemLabel{MenuBarState::recording, {}});
    FakePanel panel(privateBus.address(), host->serviceName());
    panel.property(QStringLiteral("Status"));

    breatheFor(controller.breath(), now, 2400ms);

    const double rate = DBusStatusNotifierItemHost::breathingIconChangesPerSecond;
    // Seventy-two frames in 2.4 s are 30 a second, and only one in framesPerStep(rate) becomes a
    // new icon. With a step of 6 frames, for example, 12 icons would be due, and the rate would
    // have to be at least 5 a second for the bound below to hold.
    const int frames = 72 / BreathDriver::framesPerStep(rate);
    EXPECT_TRUE(waitUntil([&] { return panel.iconsHeard >= frames; }));
    panel.property(QStringLiteral("Status"));
    // The count is exact, so a skipped frame fails as well as an extra one, while the next check
    // ties it to the rate the host declares.
    EXPECT_EQ(panel.iconsHeard, frames);
    EXPECT_LE(panel.iconsHeard, 2.4 * rate);
    EXPECT_EQ(panel.signalsHeard, panel.iconsHeard) << "no tooltip, title or status goes out with the frames";
}

TEST_F(DBusStatusNotifierItemHostTest, TheItemRegistersAgainWithAWatcherThatComesBack) {
    DBusStatusNotifierItemHost host(bus);
    host.activated = [](std::optional<QPoint>) {};
    // Waits for the first registration to be over, so that it cannot be mistaken for the second
    // one below.
    ASSERT_TRUE(waitUntil([&] { return watcher->items().contains(host.serviceName()); }));

    // The old watcher is gone before its successor starts, and the test never tells the host. The
    // item can appear in the new list only if the host notices the change and registers again.
    watcher.reset();
    watcher.emplace(privateBus.address());
    ASSERT_TRUE(watcher->isRunning());

    EXPECT_TRUE(waitUntil([&] { return watcher->items().contains(host.serviceName()); }))
        << "a restarted panel's watcher knows the item again";
}

}  // namespace
}  // namespace ruzovired::testing

#include "DBusStatusNotifierItemHostTest.moc"
