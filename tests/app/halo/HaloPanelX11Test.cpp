#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QtCore/QEvent>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <QtWidgets/QLineEdit>
#include "common/EventLoopWait.h"

#include "PaintCounter.h"
#include "halo/HaloController.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/classify/ClassifySunkenField.h"
#include "halo/cards/recording/HaloPillView.h"
#include "halo/cards/recording/HaloStopView.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/chrome/HaloButton.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "halo/doubles/StandInCard.h"
#include "halo/live/HaloObservedLevelBars.h"
#include "halo/window/HaloPanel.h"
#include "halo/window/HaloX11.h"
#include "settings/RuzoviredSettings.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

// These run on a real X display with openbox (scripts/with-x11); on any other platform they skip.
QString x11Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString x11WindowInfo(const QWidget& window) {
    return x11Run("xwininfo", {"-id", QString::number(window.winId())});
}

// The whole screen as the X server shows it, 8-bit RGB.
// The pixels of the screen's top band, where the panel shows its cards; the window manager's
// decorations of other windows lower down stay out of it.
QByteArray x11ScreenPixels() {
    QProcess process;
    process.start("import", {"-window", "root", "-crop", "1440x200+0+0", "-depth", "8", "rgb:-"});
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// One pixel of the screen as "#RRGGBB".
QString x11Pixel(QPoint at) {
    const QString text = x11Run(
        "import", {"-window", "root", "-crop", QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()), "txt:-"});
    return QRegularExpression("#[0-9A-F]{6}").match(text).captured();
}

// The outermost pixels of the window's rectangle, which its rounded card leaves out.
std::vector<QPoint> x11CornersOf(const QWidget& window) {
    const QRect frame = window.geometry();
    return {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()};
}

bool x11IsAt(const HaloPanel& panel, int x, int y) {
    const QString info = x11WindowInfo(panel);
    return info.contains(QStringLiteral("Absolute upper-left X:  %1\n").arg(x)) &&
           info.contains(QStringLiteral("Absolute upper-left Y:  %1\n").arg(y)) &&
           info.contains(QStringLiteral("IsViewable"));
}

// Counts the mouse events a widget received, so a test waits until Qt has seen what xdotool sent.
class X11MouseCounter : public QObject {
  public:
    int moves = 0;
    int releases = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        moves += event->type() == QEvent::MouseMove ? 1 : 0;
        releases += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

// What the screen shows over a rectangle, as the X server composes it, 8-bit RGB; only what lies on
// the 1440 × 900 screen.
QImage x11ScreenArea(const QRect& wanted) {
    const QRect area = wanted.intersected(QRect(0, 0, 1440, 900));
    QProcess process;
    process.start(
        "import",
        {"-window", "root", "-crop",
         QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
         "-depth", "8", "rgb:-"});
    process.waitForFinished(-1);
    const QByteArray bytes = process.readAllStandardOutput();
    if (bytes.size() != qsizetype(area.width()) * area.height() * 3) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), area.width(), area.height(),
                  area.width() * 3, QImage::Format_RGB888)
        .copy();
}

// How many different colours a picture holds: a control that painted nothing holds one.
int x11ColourCount(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

// The rows of the picture that are pure black for more than half their width.
std::vector<int> x11BlackRows(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int black = 0;
        for (int x = 0; x < image.width(); ++x) {
            black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        }
        if (black * 2 > image.width()) {
            rows.push_back(y);
        }
    }
    return rows;
}

// Whether scripts/with-x11 started xcompmgr; it owns the screen once the panel first shows.
bool x11Composited() {
    return qgetenv("ORVIK_X11_COMPOSITOR") == "1" &&
           testing::waitUntil([] { return HaloX11::compositorPresent(); });
}

// A widget's rectangle on the screen.
QRect x11ScreenRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Where a card of the panel's width stands when centred at the top of the 1440 px screen (an odd
// width rounds half a pixel to the right).
int x11CentredX(const HaloPanel& panel) {
    return qRound((1440 - panel.width()) / 2.0);
}

// The states the window manager keeps on the window, as xprop lists them.
QString x11States(const QWidget& window) {
    return x11Run("xprop", {"-id", QString::number(window.winId()), "_NET_WM_STATE"});
}

bool x11HasPanelStates(const QWidget& window) {
    const QString states = x11States(window);
    return states.contains(QLatin1String("_NET_WM_STATE_ABOVE")) &&
           states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")) &&
           states.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")) &&
           !states.contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION"));
}

// The part of the window that takes the pointer, in its own coordinates, as the X server has it.
QRegion x11InputShape(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const auto cookie = xcb_shape_get_rectangles(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                                                 XCB_SHAPE_SK_INPUT);
    const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(x11->connection(), cookie, nullptr), &std::free);
    QRegion region;
    if (!reply) {
        return region;
    }
    const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
        region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    }
    return region;
}

// A started controller over the recording fake, with the production seams and fresh preferences.
std::unique_ptr<HaloController> x11Controller(RecordingHaloModel& model) {
    auto controller = std::make_unique<HaloController>(
        model, HaloController::Environment::production(std::make_shared<InMemoryUserDefaults>()));
    controller->start();
    return controller;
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
    ASSERT_TRUE(testing::waitUntil([&] {
        return x11IsAt(*controller.panel(), x11CentredX(*controller.panel()), 33);
    })) << x11WindowInfo(*controller.panel()).toStdString();
    EXPECT_EQ(x11Run("xdotool", {"getactivewindow"}), activeBefore);

    const QString properties = x11Run("xprop", {"-id", QString::number(controller.panel()->winId())});
    // Openbox keeps "on every desktop" as the desktop 0xFFFFFFFF alone and drops the sticky state that
    // the window asked for before its first map.
    for (const char* expected : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP(CARDINAL) = 4294967295"}) {
        EXPECT_TRUE(properties.contains(QLatin1String(expected))) << expected << "\n"
                                                                  << properties.toStdString();
    }
    EXPECT_EQ(HaloX11::stacking(*controller.panel()), HaloWindowHold::Stacking::kept)
        << "openbox keeps it above: nothing to raise";
    EXPECT_TRUE(HaloX11::outOfTaskbar(*controller.panel()));
    // Without a compositor the corner outside the rounded card shows the (white) desktop.
    const QString corner =
        x11Run("import", {"-window", "root", "-crop",
                          QStringLiteral("1x1+%1+33").arg(x11CentredX(*controller.panel())), "txt:-"});
    EXPECT_TRUE(corner.contains(QLatin1String("#FFFFFF"))) << corner.toStdString();
    EXPECT_FALSE(controller.panel()->mask().isEmpty()) << "clipped to the card by a mask";
    for (const QPoint at : x11CornersOf(*controller.panel())) {
        EXPECT_EQ(x11Pixel(at), QLatin1String("#FFFFFF")) << at.x() << "," << at.y();
    }

    HaloNudge nudge;
    nudge.meetingExternalId = "meeting-1";
    model.publish(HaloSurface(nudge));
    // The corner card keeps its right edge where a 300 px card at x 1148 has it.
    ASSERT_TRUE(testing::waitUntil([&] {
        return x11IsAt(*controller.panel(), 1448 - controller.panel()->width(), 25);
    })) << x11WindowInfo(*controller.panel()).toStdString();
    EXPECT_EQ(x11Run("xdotool", {"getactivewindow"}), activeBefore);

    x11Run("xdotool", {"set_desktop", "1"});
    EXPECT_TRUE(x11WindowInfo(*controller.panel()).contains(QLatin1String("IsViewable")));
    x11Run("xdotool", {"set_desktop", "0"});
}

TEST(HaloPanelX11, AStateTheWindowManagerDroppedIsTakenBackAtTheNextCardAndAfterAQuickHide) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    model.publish(x11Recording());
    const HaloPanel& panel = *controller->panel();
    ASSERT_TRUE(testing::waitUntil([&] { return x11HasPanelStates(panel); }))
        << x11States(panel).toStdString();

    // As a window manager does that manages the window afresh, or a user's tool.
    const QString id = QStringLiteral("0x%1").arg(panel.winId(), 0, 16);
    x11Run("wmctrl", {"-i", "-r", id, "-b", "remove,above,skip_taskbar"});
    x11Run("wmctrl", {"-i", "-r", id, "-b", "add,demands_attention"});
    ASSERT_TRUE(testing::waitUntil([&] { return !x11States(panel).contains(QLatin1String("_ABOVE")); }));
    model.publish(HaloSurface(HaloNudge{.meetingExternalId = "meeting-1", .title = "Standup"}));
    EXPECT_TRUE(testing::waitUntil([&] { return x11HasPanelStates(panel); }))
        << x11States(panel).toStdString();

    model.publish(std::nullopt);
    model.publish(x11Recording());
    EXPECT_TRUE(testing::waitUntil([&] {
        return x11IsAt(panel, x11CentredX(panel), 33) && x11HasPanelStates(panel);
    })) << x11States(panel).toStdString();
}

TEST(HaloPanelX11, AClickIntoTheTextFieldTakesTheKeyboardUntilThePanelHides) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    QWidget other;
    other.setGeometry(100, 300, 200, 100);
    other.show();
    other.activateWindow();
    const QString otherId = QString::number(other.winId());
    ASSERT_TRUE(testing::waitUntil([&] { return x11Run("xdotool", {"getactivewindow"}) == otherId; }));

    RecordingHaloModel model;
    const auto card = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    model.pendingCard = card.get();
    HaloController controller(
        model, HaloController::Environment::production(std::make_shared<InMemoryUserDefaults>()));
    controller.start();
    model.publish(HaloSurface(HaloClassify{card}));
    auto* shown = dynamic_cast<ClassifyCardView*>(controller.shownCard());
    ASSERT_NE(shown, nullptr);
    QLineEdit* field = &shown->nameField().edit();
    // The 420 wide card, centred at the top of a 1440 wide screen.
    ASSERT_TRUE(
        testing::waitUntil([&] { return field->isVisible() && x11IsAt(*controller.panel(), 510, 33); }));
    EXPECT_EQ(x11Run("xdotool", {"getactivewindow"}), otherId) << "showing takes no focus";

    const QPoint at = field->mapToGlobal(field->rect().center());
    x11Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    const QString panelId = QString::number(controller.panel()->winId());
    ASSERT_TRUE(testing::waitUntil([&] { return x11Run("xdotool", {"getactivewindow"}) == panelId; }));
    x11Run("xdotool", {"type", "abc"});
    ASSERT_TRUE(testing::waitUntil([&] { return field->text() == QLatin1String("abc"); }));
    EXPECT_EQ(card->name(), "abc") << "typing reaches the card";

    x11Run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(testing::waitUntil([&] { return model.count("syncHaloClassify") > 0; }));
    EXPECT_EQ(model.count("clearPendingClassification"), 1) << "Escape reached the controller once";

    model.publish(std::nullopt);
    EXPECT_TRUE(testing::waitUntil([&] { return x11Run("xdotool", {"getactivewindow"}) == otherId; }));
}

TEST(HaloPanelX11, ALongDragMovesTheCardAndStoresAnAnchorTheNextControllerUses) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    RecordingHaloModel model;
    auto controller =
        std::make_unique<HaloController>(model, HaloController::Environment::production(defaults));
    controller->start();
    model.publish(x11Recording());
    model.showHaloStopCard();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return x11IsAt(*controller->panel(), x11CentredX(*controller->panel()), 33); }));
    const int left = x11CentredX(*controller->panel());
    const int stopWidth = controller->panel()->width();
    const QString pressX = QString::number(left + 30);
    X11MouseCounter counter;
    controller->shownCard()->installEventFilter(&counter);
    auto xdo = [](QStringList arguments) { x11Run("xdotool", arguments); };

    xdo({"mousemove", pressX, "50", "mousedown", "1", "mousemove", QString::number(left + 32), "50"});
    ASSERT_TRUE(testing::waitUntil([&] { return counter.moves >= 1; }));
    xdo({"mouseup", "1"});
    ASSERT_TRUE(testing::waitUntil([&] { return counter.releases >= 1; }));
    EXPECT_TRUE(x11IsAt(*controller->panel(), left, 33));
    EXPECT_FALSE(defaults->object("ai.brenvale.ruzovired.halo.position")) << "2 px stores nothing";

    const int moved = counter.moves;
    // Where the first press was: this press arrives as a double click.
    xdo({"mousemove", pressX, "50", "mousedown", "1", "mousemove", QString::number(left + 34), "50"});
    ASSERT_TRUE(testing::waitUntil([&] { return counter.moves > moved; }));
    xdo({"mousemove", QString::number(left + 84), "50"});
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(*controller->panel(), left + 50, 33); }))
        << x11WindowInfo(*controller->panel()).toStdString() << " moves " << counter.moves << " frame "
        << controller->lastFrame()->x() << "," << controller->lastFrame()->y() << " qt "
        << controller->panel()->x() << "," << controller->panel()->y();
    xdo({"mouseup", "1"});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return defaults->stringValue("ai.brenvale.ruzovired.halo.position") == "custom"; }));
    const auto stored = RuzoviredSettings::load(*defaults);
    ASSERT_EQ(stored.haloAnchors.size(), 1U);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(stored.haloAnchors.begin()->first))
                    .hasMatch());

    xdo({"mousemove", "100", "600"});
    controller.reset();
    model.publish(std::nullopt);
    HaloController next(model, HaloController::Environment::production(defaults));
    next.start();
    model.publish(x11Recording());
    // The anchor keeps the top centre: the pill is narrower than the stop card it was stored with.
    EXPECT_TRUE(testing::waitUntil([&] {
        return x11IsAt(*next.panel(), left + 50 + stopWidth / 2 - next.panel()->width() / 2, 33);
    })) << x11WindowInfo(*next.panel()).toStdString();
}

TEST(HaloPanelX11, ARecordingShowsThePillAndAClickOnStopShowsTheStopCard) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    RecordingHaloModel model;
    HaloController controller(
        model, HaloController::Environment::production(std::make_shared<InMemoryUserDefaults>()));
    controller.start();
    model.publish(x11Recording());
    auto* pill = dynamic_cast<HaloPillView*>(controller.shownCard());
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] {
        return pill->stopButton().isVisible() &&
               x11IsAt(*controller.panel(), x11CentredX(*controller.panel()), 33);
    })) << x11WindowInfo(*controller.panel()).toStdString();

    const QPoint stop = pill->stopButton().mapToGlobal(pill->stopButton().rect().center());
    x11Run("xdotool", {"mousemove", QString::number(stop.x()), QString::number(stop.y()), "click", "1"});
    ASSERT_TRUE(
        testing::waitUntil([&] { return dynamic_cast<HaloStopView*>(controller.shownCard()) != nullptr; }));
    EXPECT_EQ(controller.stopStage(), HaloStopStage::ask);
    EXPECT_TRUE(testing::waitUntil([&] {
        return x11IsAt(*controller.panel(), x11CentredX(*controller.panel()), 33) &&
               controller.panel()->width() == 392;
    }));
    x11Run("xdotool", {"mousemove", "100", "600"});
}

TEST(HaloPanelX11, PrewarmCreatesTheMarkedWindowWithoutMappingItAndLeavesTheScreenAsItWas) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    // The checks before this one leave windows closing: the screen is taken once it holds still.
    QByteArray before;
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QByteArray previous = before;
        before = x11ScreenPixels();
        return !before.isEmpty() && previous == before;
    }));
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    ASSERT_TRUE(testing::waitUntil([&] { return controller->panel() != nullptr; })) << "prewarmed";
    const HaloPanel& panel = *controller->panel();
    ASSERT_NE(panel.internalWinId(), 0U);
    const QString properties = x11Run("xprop", {"-id", QString::number(panel.internalWinId())});
    // Before any map the window manager has not touched them: this is what the window asks for,
    // the sticky state too, which openbox drops once the window is mapped.
    for (const char* expected :
         {"_NET_WM_DESKTOP(CARDINAL) = 4294967295", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
          "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(properties.contains(QLatin1String(expected))) << expected << "\n"
                                                                  << properties.toStdString();
    }

    // Openbox handles map requests in order: once a later window is up, a map the prewarm might
    // have asked for has been handled too.
    QWidget later;
    later.setGeometry(100, 300, 80, 80);
    later.show();
    ASSERT_TRUE(
        testing::waitUntil([&] { return x11WindowInfo(later).contains(QLatin1String("IsViewable")); }));
    EXPECT_TRUE(x11WindowInfo(panel).contains(QLatin1String("IsUnMapped")))
        << x11WindowInfo(panel).toStdString();
    EXPECT_FALSE(panel.isVisible());
    later.hide();
    EXPECT_TRUE(testing::waitUntil([&] { return x11ScreenPixels() == before; }))
        << "the screen shows what it showed before the prewarm";
}

// The pill as the X server shows it: the platter, the clock, the bars and Stop are on screen, not a
// capsule of one colour (black without a compositor, the desktop over one).
void x11ExpectThePillPainted() {
    ASSERT_EQ(HaloX11::compositorPresent(), x11Composited());
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    // A larger card first: the window shrinks to the pill, which stands at its top.
    model.publish(HaloSurface(HaloNudge{.meetingExternalId = "meeting-1", .title = "Standup"}));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return x11IsAt(*controller->panel(), 1448 - controller->panel()->width(), 25); }));
    model.haloLive().update(761, VUMeterReadings{ChannelReading::level(0.6F), ChannelReading::level(0.3F)},
                            false);
    model.publish(x11Recording());
    const HaloPanel& panel = *controller->panel();
    auto* pill = dynamic_cast<HaloPillView*>(controller->shownCard());
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] {
        return x11IsAt(panel, x11CentredX(panel), 33) &&
               x11WindowInfo(panel).contains(QStringLiteral("Height: %1\n").arg(HaloPillView::kHeight));
    })) << x11WindowInfo(panel).toStdString();
    EXPECT_EQ(pill->mapToGlobal(QPoint(0, 0)), QPoint(x11CentredX(panel), 33));
    ASSERT_EQ(pill->clock().text(), QLatin1String("12:41"));
    struct Part {
        const char* name;
        const QWidget* widget;
    };
    const std::vector<Part> parts = {{"the clock", &pill->clock()},
                                     {"the level bars", &pill->bars()},
                                     {"the Stop button", &pill->stopButton()}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        QImage shown;
        EXPECT_TRUE(testing::waitUntil([&] {
            shown = x11ScreenArea(x11ScreenRect(*part.widget));
            return !shown.isNull() && x11ColourCount(shown) >= 3;
        })) << "colours on screen: "
            << (shown.isNull() ? 0 : x11ColourCount(shown));
    }
    const QImage whole = x11ScreenArea(panel.geometry());
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(x11BlackRows(whole), std::vector<int>{}) << "rows of the pill that show black";
}

// A card that draws its own shadow is taller than its rounded shape: below the shape the screen
// shows the desktop (cut away without a compositor, the shadow over one), never a black band.
void x11ExpectNoBlackBandBelowTheCard() {
    ASSERT_EQ(HaloX11::compositorPresent(), x11Composited());
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    HaloNudge nudge;
    nudge.meetingExternalId = "meeting-1";
    nudge.title = "Standup";
    model.publish(HaloSurface(nudge));
    const HaloPanel& panel = *controller->panel();
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(panel, 1448 - panel.width(), 25); }))
        << x11WindowInfo(panel).toStdString();
    const HaloCard& card = *panel.content();
    const QRect shape = card.shapeRect().translated(card.mapTo(&panel, QPoint(0, 0)));
    ASSERT_LT(shape.bottom(), panel.height() - 1) << "the window reaches below the card's shape";
    QImage shown;
    EXPECT_TRUE(testing::waitUntil([&] {
        shown = x11ScreenArea(panel.geometry());
        return !shown.isNull() && x11BlackRows(shown).empty() && x11ColourCount(shown.copy(shape)) >= 3;
    })) << "black rows: "
        << ::testing::PrintToString(shown.isNull() ? std::vector<int>{} : x11BlackRows(shown));
    const QImage below =
        shown.copy(QRect(0, shape.bottom() + 1, shown.width(), shown.height() - shape.bottom() - 1));
    if (!x11Composited()) {
        EXPECT_EQ(x11ColourCount(below), 1) << "the desktop alone shows below the card";
        EXPECT_EQ(below.pixel(below.width() / 2, below.height() / 2), qRgb(255, 255, 255));
    }
}

// What the screen shows over an area once it stops changing.
QImage x11SettledArea(const QRect& area) {
    QImage previous;
    QImage shown;
    testing::waitUntil([&] {
        previous = shown;
        shown = x11ScreenArea(area);
        return !shown.isNull() && shown == previous;
    });
    return shown;
}

// A change of the level bars goes to the X server as one frame put into the window: the screen
// then shows over the bars exactly what a full repaint of the window shows there.
void x11ExpectTheBarsFrameToMatchARepaint() {
    ASSERT_EQ(HaloX11::compositorPresent(), x11Composited());
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    model.haloLive().update(761, VUMeterReadings{ChannelReading::level(0.6F), ChannelReading::level(0.3F)},
                            false);
    model.publish(x11Recording());
    HaloPanel& panel = *controller->panel();
    auto* pill = dynamic_cast<HaloPillView*>(controller->shownCard());
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(panel, x11CentredX(panel), 33); }))
        << x11WindowInfo(panel).toStdString();
    const QRect bars = x11ScreenRect(pill->bars());
    const QImage before = x11SettledArea(bars);
    model.haloLive().update(762, VUMeterReadings{ChannelReading::level(0.01F), ChannelReading::level(0.9F)},
                            false);
    // The frame was rendered (a paint of its own) and put by now; a repaint would come later.
    PaintCounter barsPaints;
    const_cast<HaloObservedLevelBars&>(pill->bars()).installEventFilter(&barsPaints);
    ASSERT_TRUE(testing::waitUntil([&] { return x11ScreenArea(bars) != before; })) << "the new levels show";
    const QImage put = x11SettledArea(bars);
    EXPECT_EQ(barsPaints.paints, 0) << "the bars are put on screen, not repainted";
    EXPECT_GE(pill->bars().frames().frameCount(), 1U);
    panel.repaint();
    EXPECT_EQ(x11SettledArea(bars), put);
}

TEST(HaloPanelX11, AChangeOfTheLevelBarsShowsOnTheScreenAsARepaintWouldShowIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    x11ExpectTheBarsFrameToMatchARepaint();
}

TEST(HaloPanelX11, TheRecordingPillShowsItsClockBarsAndStopOnTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    x11ExpectThePillPainted();
}

TEST(HaloPanelX11, BelowACardWithAShadowTheScreenShowsTheDesktopNotABlackBand) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    x11ExpectNoBlackBandBelowTheCard();
}

// These run only where scripts/with-x11 was asked for xcompmgr (ORVIK_X11_COMPOSITOR=1).
TEST(HaloPanelX11Composited, OverACompositorThePanelHasNoMaskAndItsAlphaShowsTheDesktopAroundTheCard) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORVIK_X11_COMPOSITOR") != "1") {
        GTEST_SKIP() << "needs an X display with a window manager and a compositor";
    }
    ASSERT_TRUE(testing::waitUntil([] { return HaloX11::compositorPresent(); }))
        << "xcompmgr owns the screen";
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    model.publish(x11Recording());
    const HaloPanel& panel = *controller->panel();
    ASSERT_TRUE(testing::waitUntil([&] { return x11IsAt(panel, x11CentredX(panel), 33); }))
        << x11WindowInfo(panel).toStdString();
    EXPECT_TRUE(panel.mask().isEmpty());
    const QString shape = x11Run("xwininfo", {"-shape", "-id", QString::number(panel.winId())});
    EXPECT_TRUE(shape.contains(QLatin1String("Depth: 32"))) << "an ARGB visual\n" << shape.toStdString();

    // xcompmgr paints the desktop itself (grey without a wallpaper): the corners show what a spot
    // far from the panel shows, and the card inside, clear of its label, shows its own platter.
    const QPoint farAway(100, 600);
    const QPoint inside = panel.geometry().topLeft() + QPoint(40, panel.height() / 2);
    ASSERT_TRUE(testing::waitUntil([&] { return x11Pixel(inside) != x11Pixel(farAway); }))
        << "the compositor shows the card";
    const QString desktop = x11Pixel(farAway);
    EXPECT_NE(desktop, QLatin1String("#000000"));
    for (const QPoint at : x11CornersOf(panel)) {
        EXPECT_EQ(x11Pixel(at), desktop) << at.x() << "," << at.y();
    }
}

TEST(HaloPanelX11Composited, TheRecordingPillShowsItsClockBarsAndStopOnTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORVIK_X11_COMPOSITOR") != "1") {
        GTEST_SKIP() << "needs an X display with a window manager and a compositor";
    }
    x11ExpectThePillPainted();
}

TEST(HaloPanelX11Composited, AChangeOfTheLevelBarsShowsOnTheScreenAsARepaintWouldShowIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORVIK_X11_COMPOSITOR") != "1") {
        GTEST_SKIP() << "needs an X display with a window manager and a compositor";
    }
    x11ExpectTheBarsFrameToMatchARepaint();
}

TEST(HaloPanelX11Composited, BelowACardWithAShadowTheScreenShowsTheDesktopNotABlackBand) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORVIK_X11_COMPOSITOR") != "1") {
        GTEST_SKIP() << "needs an X display with a window manager and a compositor";
    }
    x11ExpectNoBlackBandBelowTheCard();
}

TEST(HaloPanelX11Composited, OverACompositorOnlyTheCardTakesThePointerNotTheWindowAroundIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORVIK_X11_COMPOSITOR") != "1") {
        GTEST_SKIP() << "needs an X display with a window manager and a compositor";
    }
    RecordingHaloModel model;
    const auto controller = x11Controller(model);
    model.publish(HaloSurface(HaloNudge{.meetingExternalId = "meeting-1", .title = "Standup"}));
    model.publish(x11Recording());
    const HaloPanel& panel = *controller->panel();
    ASSERT_TRUE(testing::waitUntil([&] {
        return x11IsAt(panel, x11CentredX(panel), 33) &&
               x11WindowInfo(panel).contains(QStringLiteral("Height: %1\n").arg(HaloPillView::kHeight));
    })) << x11WindowInfo(panel).toStdString();
    const QRegion input = x11InputShape(panel);
    EXPECT_TRUE(input.contains(QPoint(panel.width() / 2, panel.height() / 2)));
    EXPECT_EQ(input.boundingRect(), panel.rect()) << "the pill fills its window";
    for (const QPoint corner : {QPoint(0, 0), QPoint(panel.width() - 1, panel.height() - 1)}) {
        EXPECT_FALSE(input.contains(corner))
            << "outside the rounded card: " << corner.x() << "," << corner.y();
    }
}

}  // namespace
}  // namespace ruzovired
