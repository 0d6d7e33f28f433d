#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include "common/EventLoopWait.h"
#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuClickCatcher.h"
#include "menubar/HaloMenuPopup.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window's children, bottom to top.
std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool overrideRedirect(xcb_connection_t* connection, xcb_window_t window) {
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    return attributes && attributes->override_redirect;
}

xcb_window_t inputFocus(xcb_connection_t* connection) {
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
}

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(-1);
}

// The pointer moves to the screen point and, with a button, clicks there, as a person's mouse does.
void pointerAt(QPoint at, bool click) {
    QStringList arguments{"mousemove", QString::number(at.x()), QString::number(at.y())};
    if (click)
        arguments << "click"
                  << "1";
    xdotool(arguments);
}

// Another program's window, as a panel's tray icon is: it hears the presses and releases that
// reach it, over a connection of its own.
class ForeignWindow {
  public:
    explicit ForeignWindow(QRect area) : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // Override-redirect: exactly where it is put, whatever the window manager would choose.
        const uint32_t values[] = {screen->white_pixel, 1,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(area.x()),
                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~ForeignWindow() { xcb_disconnect(connection_); }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // The button events that have reached the window so far.
    int buttonEvents() {
        // A round trip: everything the server sent before its reply is queued by then.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto type = event->response_type & 0x7f;
            buttonEvents_ += type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE ? 1 : 0;
            std::free(event);
        }
        return buttonEvents_;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    int buttonEvents_ = 0;
};

HaloMenu meetingMenu() {
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h;
    HaloMenuMeetings::Sections sections;
    sections.today = {{.id = "m-3", .title = "Design review", .subtitle = "1:00 PM", .offersRecord = true}};
    return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, HaloMenuClock{now, false},
                          std::move(sections), false);
}

// What XWayland's grab misses, a click outside on any other surface, the catcher takes on an X
// window of ours; here the window manager and the grab are plain X11, so the catcher's place and
// the click's way through the grab are what is seen: the menu and its submenu lie above the
// catcher, which no window manager manages and which takes no focus, and a real click reaches an
// entry through it but closes every level anywhere else.
TEST(HaloMenuPopupX11, ACaughtMenuLiesAboveItsCatcherAndARealClickOutsideClosesEveryLevel) {
    xcb_connection_t* connection = qtConnection();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        GTEST_SKIP() << "needs an X display";
    EXPECT_EQ(HaloMenuPopup::outsideClicksOnThisDisplay(), HaloMenuPopup::OutsideClicks::grabbed)
        << "a plain X server sees every click through the grab";

    QPointer<HaloMenuPopup> popup = new HaloMenuPopup(meetingMenu(), nullptr, {});
    int dismissals = 0;
    QObject::connect(popup, &HaloMenuPopup::dismissed, [&] { ++dismissals; });
    popup->popUp(QPoint(200, 200), std::nullopt, HaloMenuPopup::OutsideClicks::caught);
    const QPointer<HaloMenuClickCatcher> catcher = popup->clickCatcher();
    ASSERT_TRUE(catcher);
    ASSERT_TRUE(waitUntil(
        [&] { return popup->windowHandle()->isExposed() && catcher->windowHandle()->isExposed(); }));

    const auto& items = popup->items();
    const auto titled = [&](const char* title) {
        return std::find_if(items.begin(), items.end(),
                            [&](const auto& item) { return item.title == title; });
    };
    const auto review = titled("Design review");
    const auto today = titled("Today");
    ASSERT_NE(review, items.end());
    ASSERT_NE(today, items.end());
    pointerAt(popup->mapToGlobal(popup->entryRect(*review).center()), false);
    ASSERT_TRUE(
        waitUntil([&] { return popup->openSubmenu() && popup->openSubmenu()->windowHandle()->isExposed(); }));
    const QPointer<HaloMenuPopup> submenu = popup->openSubmenu();

    const auto catcherWindow = static_cast<xcb_window_t>(catcher->winId());
    const auto stacking = stackingOrder(connection);
    const auto place = [&](xcb_window_t window) {
        return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
    };
    EXPECT_LT(place(catcherWindow), place(static_cast<xcb_window_t>(popup->winId())));
    EXPECT_LT(place(static_cast<xcb_window_t>(popup->winId())),
              place(static_cast<xcb_window_t>(submenu->winId())));
    EXPECT_TRUE(overrideRedirect(connection, catcherWindow));
    EXPECT_NE(inputFocus(connection), catcherWindow);

    // The first level's section header, beside the open submenu: nothing closes but the submenu.
    pointerAt(popup->mapToGlobal(popup->entryRect(*today).center()), true);
    EXPECT_TRUE(waitUntil([&] { return !submenu || !submenu->isVisible(); }));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(dismissals, 0);

    pointerAt(popup->mapToGlobal(popup->entryRect(*review).center()), false);
    ASSERT_TRUE(waitUntil([&] { return popup->openSubmenu() && popup->openSubmenu()->isVisible(); }));
    pointerAt(popup->geometry().united(popup->openSubmenu()->geometry()).bottomRight() + QPoint(60, 60),
              true);
    EXPECT_TRUE(waitUntil([&] { return popup.isNull(); })) << "every level closed and went";
    EXPECT_TRUE(catcher.isNull()) << "the catcher goes with the menu";
    EXPECT_EQ(dismissals, 1);
}

// On a plain X server the menu's grab hands it every click. A click on another program's window,
// such as the tray icon that opened the menu, closes the menu and reaches that window neither with
// its press nor with its release: a panel's icon activates on a release alone, which would open the
// menu again at once.
TEST(HaloMenuPopupX11, AGrabbedMenuKeepsBothHalvesOfAClickOutsideFromTheWindowUnderIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qtConnection())
        GTEST_SKIP() << "needs an X display";
    const QRect iconArea(700, 650, 40, 40);
    ForeignWindow icon(iconArea);

    QPointer<HaloMenuPopup> popup = new HaloMenuPopup(meetingMenu(), nullptr, {});
    int dismissals = 0;
    QObject::connect(popup, &HaloMenuPopup::dismissed, [&] { ++dismissals; });
    popup->popUp(QPoint(200, 200), std::nullopt, HaloMenuPopup::OutsideClicks::grabbed);
    ASSERT_TRUE(waitUntil([&] { return popup->windowHandle()->isExposed(); }));
    ASSERT_TRUE(popup->clickCatcher() == nullptr);
    ASSERT_FALSE(popup->geometry().intersects(iconArea));

    pointerAt(iconArea.center(), false);
    xdotool({"mousedown", "1"});
    // The press is handled once the toolkit knows the button is down, or the menu closed on it.
    ASSERT_TRUE(waitUntil([&] {
        return popup.isNull() || !popup->isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton;
    }));
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitUntil([&] { return popup.isNull(); })) << "every level closed and went";
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(icon.buttonEvents(), 0) << "the window under the click heard it";
}

}  // namespace
}  // namespace ruzovired::testing
