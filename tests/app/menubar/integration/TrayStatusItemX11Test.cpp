/*
 * Puts the tray item on a real session bus and X display and reads it back as a panel would. The
 * reading helpers all go through trayProperty, which asks over D-Bus from a second thread while
 * the test's own thread runs the event loop that serves the item. HeldTraySelection plays an
 * XEmbed tray by owning the display's tray selection. The first test drives a controller through
 * labels and activations against a fake watcher; the second makes bare hosts with no watcher and
 * compares a display with and without such a tray.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include "common/EventLoopWait.h"
#include "menubar/DBusStatusNotifierItemHost.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/SystemTrayStatusItemHost.h"
#include "menubar/TrayStatusItemController.h"
#include "servers/dbus/FakeStatusNotifierWatcher.h"
#include "servers/dbus/StatusNotifierItemCalls.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// A property of the item as a tray reads it: over a connection of its own on another thread, while
// this thread's loop answers.
QDBusMessage trayProperty(const QString& service, const QString& name) {
    const QString address = QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    // The call blocks its thread until the item replies, and the item lives in this process: made
    // on the test's thread, it would stop the very loop that has to answer. The strings are
    // captured by copy, so the task owns what it reads.
    auto reading = std::async(std::launch::async, [service, address, name] {
        auto bus = QDBusConnection::connectToBus(address, QStringLiteral("tray-property-reader"));
        auto get = QDBusMessage::createMethodCall(service, statusNotifierItemPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
        get << statusNotifierItemInterface << name;
        // Gives up after 10 000 ms. The caller then gets an error message in place of a reply,
        // which is why the readers check the type before they unpack anything.
        return bus.call(get, QDBus::Block, 10'000);
    });
    // Runs the loop until the answer is in; going straight to get() would block this thread and
    // leave the request unserved until its timeout.
    waitUntil([&] { return reading.wait_for(0s) == std::future_status::ready; });
    return reading.get();
}

// The item's tooltip title as a tray reads it.
QString trayToolTip(const QString& service) {
    const QDBusMessage reply = trayProperty(service, QStringLiteral("ToolTip"));
    // A failed read becomes a text starting with "error: ", which equals no expected title and
    // shows its reason in the test's output.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("error: ") + reply.errorMessage();
    // Properties.Get wraps its value in a variant, and Qt hands over a structure it has no
    // registered type for as a QDBusArgument, to be unpacked by hand.
    const auto argument =
        qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().value<QDBusArgument>();
    QString icon;
    QString title;
    QString subtitle;
    // The tooltip is a structure of icon name, pixmap list, title and subtitle. A QDBusArgument is
    // read strictly forwards, so the pixmaps must be stepped through, though unused, to get to the
    // title.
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
}

// An empty result means the item answered with no name. A failed read gives an error text instead,
// so a wait for an empty name cannot end on a failure.
QString trayIconName(const QString& service) {
    const QDBusMessage reply = trayProperty(service, QStringLiteral("IconName"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("error: ") + reply.errorMessage();
    return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().toString();
}

// The sizes of the pixmaps the item offers beside its name.
int trayPixmapCount(const QString& service) {
    const QDBusMessage reply = trayProperty(service, QStringLiteral("IconPixmap"));
    // -1 keeps a failed read apart from 0, an item that answered without a usable pixmap.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const auto argument =
        qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant().value<QDBusArgument>();
    int count = 0;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        // Counts a pixmap only if it has a width and exactly four bytes for each pixel: 22 by 22
        // needs 1936 bytes. An empty or cut-off one adds 0.
        count += width > 0 && pixels.size() == width * height * 4 ? 1 : 0;
    }
    argument.endArray();
    return count;
}

// A tray manager as far as the selection goes: a window of a connection of its own holds the
// screen's XEmbed tray selection while this lives. Requests to dock go unanswered.
class HeldTraySelection {
  public:
    HeldTraySelection() : connection_(xcb_connect(nullptr, &screen_), &xcb_disconnect) {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
        // Steps from the first screen to the display's default one: no step for screen 0, one for
        // screen 1.
        for (int i = 0; i < screen_ && roots.rem > 0; ++i)
            xcb_screen_next(&roots);
        window_ = xcb_generate_id(connection_.get());
        // A selection needs a window as its owner, not a visible one, so this input-only window of
        // 1 by 1 is never mapped.
        xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, window_, roots.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Each screen has a tray selection of its own, named by number: _NET_SYSTEM_TRAY_S0 for
        // screen 0.
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen_);
        // The reply belongs to the caller and comes from malloc, hence std::free. The 0 asks the
        // server to create the atom if nobody has used the name yet.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(connection_.get(),
                                  xcb_intern_atom(connection_.get(), 0,
                                                  static_cast<std::uint16_t>(name.size()), name.constData()),
                                  nullptr),
            &std::free);
        selection_ = atom->atom;
        setOwner(window_);
    }
    // Runs before the members are destroyed, so the connection is still open, and it waits for the
    // server: the next check finds the display without a tray.
    ~HeldTraySelection() { setOwner(XCB_WINDOW_NONE); }
    HeldTraySelection(const HeldTraySelection&) = delete;
    HeldTraySelection& operator=(const HeldTraySelection&) = delete;

  private:
    // Returns once the server has the new owner, as a reply orders it after the change.
    void setOwner(xcb_window_t owner) {
        xcb_set_selection_owner(connection_.get(), owner, selection_, XCB_CURRENT_TIME);
        // Only the arrival of the reply matters; its content is freed unread.
        std::free(xcb_get_selection_owner_reply(
            connection_.get(), xcb_get_selection_owner(connection_.get(), selection_), nullptr));
    }

    // Must stay declared before connection_: xcb_connect writes the default screen's number here
    // while connection_ is initialised, and a later initialiser would set it back to 0.
    int screen_ = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

// Makes the label for one meeting at a fixed clock: now is 10:00 UTC and the start 10:25, so the
// title "T" gives "T · in 25m" whatever the real time is.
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

TEST(TrayStatusItemX11, TheItemCarriesTheLabelsLineAndEachActivationOpensAFreshMenuBesideTheClick) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !address)
        GTEST_SKIP() << "needs an X display and a session bus of the test's own";
    FakeStatusNotifierWatcher watcher(QString::fromLocal8Bit(address));
    ASSERT_TRUE(watcher.isRunning());
    auto host = std::make_shared<SystemTrayStatusItemHost>(QDBusConnection::sessionBus());
    ASSERT_TRUE(host->hasTray()) << "the watcher is there: the item is made at once";
    EXPECT_EQ(host->iconChangesPerSecond(), DBusStatusNotifierItemHost::breathingIconChangesPerSecond)
        << "the panel pays for each new icon";
    int builds = 0;
    TrayStatusItemController controller(
        [] { return MenuBarState::idle; },
        [&] {
            ++builds;
            return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false);
        },
        {host, nullptr, nullptr, [] { return std::chrono::system_clock::now(); },
         [] { return ColorScheme::light; }});
    // The item registers over the bus, so the watcher hears of it only after the loop has run. The
    // name it registers is the address for all reads below.
    ASSERT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }));
    const QString service = watcher.items().front();

    EXPECT_TRUE(waitUntil([&] { return trayToolTip(service) == QStringLiteral("Ready to record"); }))
        << trayToolTip(service).toStdString();
    // Idle: the symbolic icon by name for the host to recolour, the drawn mark beside it.
    EXPECT_EQ(trayIconName(service), QStringLiteral("ai.brenvale.ruzovired-symbolic"));
    EXPECT_GT(trayPixmapCount(service), 0);
    StatusItemLabel armed = trayLabelFor("T");
    // Set by hand over the state that decide chose, to get a coloured icon with the same line of
    // text.
    armed.state = MenuBarState::armed;
    controller.applyLabel(armed);
    EXPECT_TRUE(waitUntil([&] { return trayIconName(service).isEmpty(); }))
        << "a coloured state is its pixmaps alone: " << trayIconName(service).toStdString();
    EXPECT_GT(trayPixmapCount(service), 0);
    EXPECT_TRUE(waitUntil([&] { return trayToolTip(service) == QStringLiteral("T \u00b7 in 25m"); }))
        << trayToolTip(service).toStdString();
    // Markup in a meeting's title has to arrive escaped, so that a tray which renders tooltips as
    // rich text shows the characters themselves.
    controller.applyLabel(trayLabelFor("<b>x</b> & y"));
    EXPECT_TRUE(waitUntil([&] {
        return trayToolTip(service) == QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y \u00b7 in 25m");
    })) << trayToolTip(service).toStdString();

    // Parked away from the click so that a menu placed by the pointer can be told from one placed
    // by the click.
    QCursor::setPos(400, 300);
    activateStatusNotifierItem(service);
    ASSERT_TRUE(waitUntil([&] { return controller.openPopup() && controller.openPopup()->isVisible(); }));
    EXPECT_EQ(builds, 1);
    // A QPointer turns null when its object is destroyed, which the wait after close() relies on.
    const QPointer<HaloMenuPopup> first = controller.openPopup();
    // The panel's click was at (10, 10), the pointer far from it.
    EXPECT_TRUE(first->geometry().adjusted(-48, -48, 48, 48).contains(QPoint(10, 10)))
        << first->geometry().x() << "," << first->geometry().y();
    EXPECT_FALSE(first->geometry().contains(QCursor::pos()));
    first->close();
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); })) << "closing deletes the menu";
    activateStatusNotifierItem(service);
    ASSERT_TRUE(waitUntil([&] { return controller.openPopup() != nullptr; }));
    EXPECT_EQ(builds, 2) << "every opening builds the menu afresh";
    controller.openPopup()->close();
}

// Runs after the watcher's test: the toolkit settles on one kind of tray per process when the first
// item is made, and this one is made without a watcher.
TEST(TrayStatusItemX11, WithoutAWatcherTheItemIsMadeAtOnceOnlyWhenAnXEmbedTrayIsOnTheDisplay) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    struct Case {
        bool trayOnDisplay;
        bool madeAtOnce;
    };
    for (const Case c : {Case{.trayOnDisplay = false, .madeAtOnce = false},
                         Case{.trayOnDisplay = true, .madeAtOnce = true}}) {
        SCOPED_TRACE(c.trayOnDisplay ? "an XEmbed tray on the display" : "no tray on the display");
        // Lives for one pass, and is declared before the host so that the selection is still held
        // while the host is destroyed.
        std::optional<HeldTraySelection> tray;
        if (c.trayOnDisplay)
            tray.emplace();
        EXPECT_EQ(SystemTrayStatusItemHost::xembedTrayOnDisplay(), c.trayOnDisplay);
        const SystemTrayStatusItemHost host(QDBusConnection::sessionBus());
        EXPECT_EQ(host.hasTray(), c.madeAtOnce);
        EXPECT_EQ(host.iconChangesPerSecond(), BreathDriver::everyFramePerSecond)
            << "an XEmbed icon, painted here, takes every frame";
    }
}

}  // namespace
}  // namespace ruzovired::testing
