#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "common/EventLoopWait.h"
#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/ScreenWorkArea.h"
#include "menubar/StatusMenuPlacement.h"

namespace ruzovired::testing {
namespace {

void xrandr(const QStringList& arguments) {
    QProcess run;
    run.start(QStringLiteral("xrandr"), arguments);
    // Shrinking the screen under its output fails with an error once the output is gone: the
    // screen is gone all the same.
    ASSERT_TRUE(run.waitForFinished(-1)) << arguments.join(' ').toStdString();
}

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// The display's one output goes and comes back, as a monitor unplugged and plugged in again; the
// window manager keeps its 25 px top margin throughout. Qt's own copy of the work area forgets the
// margin for the screen that came back: a menu opened from the top panel's tray then sat over the
// panel.
TEST(StatusMenuWorkAreaX11, AMenuOpenedAfterTheLastScreenCameBackKeepsOffThePanel) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QString output = screen->name();
    const QSize size = screen->geometry().size();
    ASSERT_EQ(ScreenWorkArea::available(*screen).top(), 25) << "the window manager's margin";

    ASSERT_NO_FATAL_FAILURE(xrandr({QStringLiteral("--fb"), QStringLiteral("800x600")}));
    ASSERT_TRUE(waitUntil([&] { return screenNamed(output) == nullptr; })) << "the output is gone";
    const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    ASSERT_NO_FATAL_FAILURE(xrandr({QStringLiteral("--fb"), mode}));
    ASSERT_NO_FATAL_FAILURE(xrandr({QStringLiteral("--output"), output, QStringLiteral("--mode"), mode}));
    ASSERT_TRUE(waitUntil([&] { return (screen = screenNamed(output)) != nullptr; })) << "the output is back";

    EXPECT_EQ(ScreenWorkArea::available(*screen), QRect(0, 25, size.width(), size.height() - 25));
    QPointer<HaloMenuPopup> popup = new HaloMenuPopup(
        HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false), nullptr, {});
    const QRect icon = StatusMenuPlacement::pointAnchor(QPoint(size.width() - 40, 12));
    popup->popUp(icon.topLeft(), icon);
    EXPECT_EQ(popup->geometry().top(), 25) << "right under the panel, not over it";
    popup->close();
}

}  // namespace
}  // namespace ruzovired::testing
