#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>

#include "common/EventLoopWait.h"
#include "halo/HaloController.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "halo/window/HaloPanel.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

// These run on a real X display with openbox (scripts/with-x11); on any other platform they skip.
QString x11Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString x11WindowInfo(const HaloPanel& panel) {
    return x11Run("xwininfo", {"-id", QString::number(panel.winId())});
}

bool x11IsAt(const HaloPanel& panel, int x, int y) {
    const QString info = x11WindowInfo(panel);
    return info.contains(QStringLiteral("Absolute upper-left X:  %1\n").arg(x)) &&
           info.contains(QStringLiteral("Absolute upper-left Y:  %1\n").arg(y)) &&
           info.contains(QStringLiteral("IsViewable"));
}

HaloSurface x11Recording() {
    HaloRecording recording;
    recording.meetingExternalId = "meeting-1";
    recording.title = "Standup";
    return recording;
}

TEST(HaloPanelX11, TheRecordingAndTheNudgeMapWhereTheyBelongWithoutTakingFocusOnEveryDesktop) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    const QString activeBefore = x11Run("xdotool", {"getactivewindow"});
    RecordingHaloModel model;
    HaloController controller(
        model, HaloController::Environment::production(std::make_shared<InMemoryUserDefaults>()));
    controller.start();
    model.publish(x11Recording());
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(*controller.panel(), 570, 33); }))
        << x11WindowInfo(*controller.panel()).toStdString();
    EXPECT_EQ(x11Run("xdotool", {"getactivewindow"}), activeBefore);

    const QString properties = x11Run("xprop", {"-id", QString::number(controller.panel()->winId())});
    // Openbox keeps "on every desktop" as the desktop 0xFFFFFFFF alone and drops the sticky state that
    // the window asked for before its first map.
    for (const char* expected : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP(CARDINAL) = 4294967295"}) {
        EXPECT_TRUE(properties.contains(QLatin1String(expected))) << expected << "\n"
                                                                  << properties.toStdString();
    }
    // Without a compositor the corner outside the rounded card shows the (white) desktop.
    const QString corner = x11Run("import", {"-window", "root", "-crop", "1x1+570+33", "txt:-"});
    EXPECT_TRUE(corner.contains(QLatin1String("#FFFFFF"))) << corner.toStdString();

    HaloNudge nudge;
    nudge.meetingExternalId = "meeting-1";
    model.publish(HaloSurface(nudge));
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(*controller.panel(), 1148, 25); }))
        << x11WindowInfo(*controller.panel()).toStdString();
    EXPECT_EQ(x11Run("xdotool", {"getactivewindow"}), activeBefore);

    x11Run("xdotool", {"set_desktop", "1"});
    EXPECT_TRUE(x11WindowInfo(*controller.panel()).contains(QLatin1String("IsViewable")));
    x11Run("xdotool", {"set_desktop", "0"});
}

}  // namespace
}  // namespace ruzovired
