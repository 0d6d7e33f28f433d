/*
 * Checks the settings window as the X server sees it, not only as Qt reports it. The helpers run
 * xdotool, xwininfo and xprop as child processes and parse their text, while the tests present
 * panes through the host and compare both views. X and the window manager work asynchronously, so
 * a test waits until the window is viewable before it measures, moves or focuses anything. The
 * last test also counts the refreshes that a change of focus sets off.
 */
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>

#include "app/settings/SettingsHostFixture.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {
namespace {

// These run on a real X display with openbox (scripts/with-x11); on any other platform they skip.
QString settingsX11Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // -1 means no timeout, so the call blocks until the program ends. A program that cannot be
    // started leaves the output empty, and the helpers below then find no window and no numbers.
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList settingsWindowIds() {
    // Without SkipEmptyParts an empty answer would split into one empty string and be counted as
    // one window.
    return settingsX11Run("xdotool", {"search", "--name", "Orvik Settings"}).split('\n', Qt::SkipEmptyParts);
}

QString settingsWindowInfo(const QWidget& window) {
    return settingsX11Run("xwininfo", {"-id", QString::number(window.winId())});
}

int settingsInfoNumber(const QString& info, const QString& label) {
    // The label is escaped because it is matched literally. The optional minus sign admits
    // positions left of or above the screen: "Width: 760" gives 760, and a label that does not
    // occur gives -1.
    const auto match = QRegularExpression(QRegularExpression::escape(label) + ":\\s+(-?\\d+)").match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Where the X server shows the window's content, once it is on screen.
std::optional<QPoint> settingsPlaceOnScreen(const QWidget& window) {
    const QString info = settingsWindowInfo(window);
    // xwininfo reports IsViewable only when the window and its ancestors are mapped, so a closed
    // or not yet mapped window has no place.
    if (!info.contains("IsViewable")) {
        return std::nullopt;
    }
    return QPoint(settingsInfoNumber(info, "Absolute upper-left X"),
                  settingsInfoNumber(info, "Absolute upper-left Y"));
}

bool settingsWaitViewable(const QWidget& window) {
    return testing::waitUntil([&window] { return settingsPlaceOnScreen(window).has_value(); });
}

class SettingsWindowX11 : public testing::SettingsHostFixture {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            // A skip in SetUp() keeps the test body from running, so no X tool is started on
            // another platform.
            GTEST_SKIP() << "needs an X display with a window manager";
        }
    }
};

TEST_F(SettingsWindowX11, presentingTwiceShowsOneFixedWindow) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    host.presentPane(SettingsPane::general);
    ASSERT_TRUE(settingsWaitViewable(*host.window()));

    // xdotool searches by title, so a second settings window made by the second request would show
    // up here as a second id.
    EXPECT_EQ(settingsWindowIds().size(), 1) << settingsWindowIds().join(' ').toStdString();
    const QString info = settingsWindowInfo(*host.window());
    EXPECT_EQ(settingsInfoNumber(info, "Width"), 760);
    EXPECT_EQ(settingsInfoNumber(info, "Height"), 640);
    const QString hints =
        settingsX11Run("xprop", {"-id", QString::number(host.window()->winId()), "WM_NORMAL_HINTS"});
    // Equal minimum and maximum sizes in the hints are what tells the window manager that the
    // window cannot be resized.
    EXPECT_TRUE(hints.contains("program specified minimum size: 760 by 640")) << hints.toStdString();
    EXPECT_TRUE(hints.contains("program specified maximum size: 760 by 640")) << hints.toStdString();
}

TEST_F(SettingsWindowX11, aClosedWindowOpensAgainWhereTheUserLeftIt) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    ASSERT_TRUE(settingsWaitViewable(*host.window()));
    const QString id = QString::number(host.window()->winId());
    settingsX11Run("xdotool", {"windowmove", id, "120", "140"});
    std::optional<QPoint> place;
    // Moved by the user, and Qt has heard of it.
    ASSERT_TRUE(testing::waitUntil([&] {
        place = settingsPlaceOnScreen(*host.window());
        // The window manager may shift the content by the width of its frame, so x may be anything
        // from 120 to 139. Waiting for Qt's own geometry to agree matters too, since the X server
        // knows the new position before Qt has handled the event.
        return place && place->x() >= 120 && place->x() < 140 &&
               host.window()->geometry().topLeft() == *place;
    }));

    host.window()->close();
    // The window must be off screen before it is presented again, or the next wait could succeed
    // on the old mapping. The host still returns the window after close().
    ASSERT_TRUE(testing::waitUntil([&host] { return !settingsPlaceOnScreen(*host.window()); }));
    host.presentPane(SettingsPane::account);
    ASSERT_TRUE(settingsWaitViewable(*host.window()));

    EXPECT_EQ(settingsPlaceOnScreen(*host.window()), place);
    EXPECT_EQ(settingsWindowIds().size(), 1);
    EXPECT_EQ(host.window()->split().pane(), SettingsPane::account);
}

TEST_F(SettingsWindowX11, aRequestForNotificationsSwitchesThePaneWithoutMovingTheWindow) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    ASSERT_TRUE(settingsWaitViewable(*host.window()));
    testing::drainPostedEvents();
    const auto place = settingsPlaceOnScreen(*host.window());

    host.presentPane(SettingsPane::notifications);
    testing::drainPostedEvents();

    EXPECT_EQ(host.window()->split().pane(), SettingsPane::notifications);
    // Both sides are optionals, so the comparison also fails if the window stopped being viewable.
    EXPECT_EQ(settingsPlaceOnScreen(*host.window()), place);
}

TEST_F(SettingsWindowX11, focusingAnyOfOurWindowsRefreshesTheLoginItemAndTheGrantsOnce) {
    SettingsWindowHost host(dependencies());
    host.presentPane(SettingsPane::general);
    QLabel other(QStringLiteral("another window of ours"));
    other.setWindowTitle(QStringLiteral("Orvik other"));
    other.resize(200, 80);
    other.show();
    ASSERT_TRUE(settingsWaitViewable(*host.window()));
    ASSERT_TRUE(settingsWaitViewable(other));

    struct Step {
        const char* name;
        QWidget* window;
    };
    // The steps alternate between the two windows, so the second and third each take the focus
    // from the window activated before it.
    for (const Step& step : {Step{"the other window", &other}, Step{"the Settings window", host.window()},
                             Step{"the other window again", &other}}) {
        testing::drainPostedEvents();
        // The counts are taken after the drain, so refreshes still queued from an earlier step are
        // not charged to this one.
        const int readsBefore = loginState->statusReads;
        const int grantsBefore = grantRefreshes;
        settingsX11Run("xdotool", {"windowactivate", "--sync", QString::number(step.window->winId())});
        // xdotool waits for the window manager's side of the activation. Qt learns of the focus
        // through its own event queue, hence a second wait.
        ASSERT_TRUE(testing::waitUntil([&step] {
            return QGuiApplication::focusWindow() == step.window->windowHandle();
        })) << step.name;
        testing::drainPostedEvents();

        // The exact difference of one catches a missing refresh as well as a double one, as could
        // happen if both the window losing focus and the one gaining it set one off.
        EXPECT_EQ(loginState->statusReads - readsBefore, 1) << step.name;
        EXPECT_EQ(grantRefreshes - grantsBefore, 1) << step.name;
    }
}

}  // namespace
}  // namespace ruzovired
