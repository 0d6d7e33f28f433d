#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/menubar/BreathTimerStandIn.h"
#include "common/LogCapture.h"
#include "diagnostics/PerfSignposts.h"
#include "menubar/DBusStatusNotifierItemHost.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/TrayStatusItemController.h"
#include "menubar/doubles/RecordingStatusItemHost.h"

namespace ruzovired {
namespace {

using testing::breatheFor;
using testing::LogCapture;

// The signpost lines without their identifiers, in the order they were written.
std::vector<std::string> signpostNames(const LogCapture& log) {
    std::vector<std::string> names;
    for (const auto& line : log.messagesIn("perf"))
        names.push_back(line.substr(0, line.find(" id ")));
    return names;
}

// An idle controller over the host with an empty menu, in the light scheme.
TrayStatusItemController idleController(const std::shared_ptr<RecordingStatusItemHost>& host) {
    return TrayStatusItemController(
        [] { return MenuBarState::idle; },
        [] { return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false); },
        {host, nullptr, nullptr, [] { return std::chrono::system_clock::now(); },
         [] { return ColorScheme::light; }});
}

// A controller without a tray: every opening builds an empty menu at the pointer.
class TrayStatusItemControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { QLoggingCategory::setFilterRules("ai.brenvale.ruzovired.perf.debug=true"); }
    void TearDown() override { QLoggingCategory::setFilterRules(""); }

    static void deleteClosedPopups() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    LogCapture log;
    TrayStatusItemController controller{
        [] { return MenuBarState::idle; },
        [] { return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false); },
        {nullptr, nullptr, nullptr, [] { return std::chrono::system_clock::now(); },
         [] { return ColorScheme::light; }}};
};

TEST_F(TrayStatusItemControllerTest, EachOpeningTimesTheBuildAndTheOpenMenuUntilItIsClosed) {
    controller.openMenu();
    const QPointer<HaloMenuPopup> first = controller.openPopup();
    ASSERT_TRUE(first);
    EXPECT_EQ(signpostNames(log),
              (std::vector<std::string>{"begin \"menu build\"", "end \"menu build\"", "begin \"menu open\""}))
        << "the menu is still open";

    first->close();
    deleteClosedPopups();
    ASSERT_TRUE(first.isNull());
    controller.openMenu();
    controller.openPopup()->close();
    deleteClosedPopups();

    const std::vector<std::string> opening{"begin \"menu build\"", "end \"menu build\"",
                                           "begin \"menu open\"", "end \"menu open\""};
    std::vector<std::string> twice = opening;
    twice.insert(twice.end(), opening.begin(), opening.end());
    EXPECT_EQ(signpostNames(log), twice);
    const auto lines = log.messagesIn("perf");
    EXPECT_EQ(lines[2].substr(lines[2].find(" id ")), lines[3].substr(lines[3].find(" id ")))
        << "the open interval ends with the identifier it began with";
}

TEST(TrayStatusItemController, AnOpenMenuGoesWithTheItem) {
    auto controller = std::make_unique<TrayStatusItemController>(
        [] { return MenuBarState::idle; },
        [] { return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false); },
        TrayStatusItemController::Environment{nullptr, nullptr, nullptr,
                                              [] { return std::chrono::system_clock::now(); },
                                              [] { return ColorScheme::light; }});
    controller->openMenu();
    const QPointer<HaloMenuPopup> menu = controller->openPopup();
    ASSERT_TRUE(menu);

    controller.reset();

    EXPECT_TRUE(menu.isNull()) << "no row of it can reach the model the item was built over";
}

// The tray keeps an icon for each image it is handed: a meeting a day must not add to them.
TEST(TrayStatusItemController, EveryReturnToAStateShowsTheImageItShowedBefore) {
    auto host = std::make_shared<RecordingStatusItemHost>();
    auto controller = idleController(host);

    for (int meeting = 0; meeting < 5; ++meeting) {
        controller.applyLabel(StatusItemLabel{MenuBarState::problem, {}});
        controller.applyLabel(StatusItemLabel{MenuBarState::idle, {}});
    }

    ASSERT_EQ(host->icons.size(), 11U) << "the first icon and one for each change";
    std::set<qint64> images;
    for (const auto& icon : host->icons)
        images.insert(icon.cacheKey());
    EXPECT_EQ(images.size(), 2U) << "one image for idle, one for a problem";
}

// A tray redraws a shown tooltip on every change: a countdown must not hand it a new one each second.
TEST(TrayStatusItemController, TheTooltipIsHandedOnOnlyWhenItsTextChanges) {
    auto host = std::make_shared<RecordingStatusItemHost>();
    auto controller = idleController(host);
    const auto now = std::chrono::system_clock::now();

    controller.applyLabel(StatusItemLabel{MenuBarState::idle, {}, false});
    for (int left = 9; left >= 0; --left)
        controller.applyLabel(StatusItemLabel{
            MenuBarState::idle, StatusItemLabel::autoStopLabel(now + std::chrono::seconds(left), now)});
    controller.applyLabel(StatusItemLabel{MenuBarState::idle, {}});
    controller.applyLabel(StatusItemLabel{MenuBarState::idle, {}});

    EXPECT_EQ(host->toolTips, (std::vector<std::string>{"Ready to record", "Not signed in",
                                                        "Stopped \u00b7 Undo", "Ready to record"}));
}

// A tray that keeps the exported menu reads it again after each change the user would see in it,
// but not after each second of a countdown.
TEST(TrayStatusItemController, TheHostHearsTheMenuChangedWithTheStateOrTheTooltipOnly) {
    auto host = std::make_shared<RecordingStatusItemHost>();
    auto controller = idleController(host);
    const auto now = std::chrono::system_clock::now();
    const auto changesAfter = [&](const StatusItemLabel& label) {
        const int before = host->menuChanges;
        controller.applyLabel(label);
        return host->menuChanges - before;
    };

    EXPECT_EQ(changesAfter(StatusItemLabel{MenuBarState::idle, {}, false}), 1) << "signed out";
    EXPECT_EQ(changesAfter(StatusItemLabel{MenuBarState::idle, {}, true}), 1) << "signed in";
    EXPECT_EQ(changesAfter(StatusItemLabel{MenuBarState::recording, {}}), 1) << "recording";
    EXPECT_EQ(changesAfter(StatusItemLabel{MenuBarState::recording, {}}), 0) << "the same";
    EXPECT_EQ(changesAfter(StatusItemLabel{
                  MenuBarState::idle, StatusItemLabel::autoStopLabel(now + std::chrono::seconds(9), now)}),
              1)
        << "the countdown starts";
    for (int left = 8; left >= 0; --left)
        EXPECT_EQ(
            changesAfter(StatusItemLabel{
                MenuBarState::idle, StatusItemLabel::autoStopLabel(now + std::chrono::seconds(left), now)}),
            0)
            << left << " s left";
}

// Every frame the tray shows is a new icon it draws: one whose host is another process gets the
// breath sampled as often as it takes new icons, with its brightest and faintest frames; an icon
// painted here gets every frame. Only frames go out, and nothing once the icon is not seen.
TEST(TrayStatusItemController, ABreathHandsTheTrayNoMoreIconsThanItTakesAndNothingElse) {
    using namespace std::chrono_literals;
    struct Case {
        const char* tray;
        double changesPerSecond;
        std::size_t icons;
    };
    const double sni = DBusStatusNotifierItemHost::breathingIconChangesPerSecond;
    const std::vector<Case> cases{
        {"XEmbed", BreathDriver::everyFramePerSecond, 72},
        {"StatusNotifierItem", sni, std::size_t(72 / BreathDriver::framesPerStep(sni))},
    };
    const auto light = [](int frame) {
        return MenuBarIcon::breathFrame(MenuBarState::recording, frame, 18, ColorScheme::light).cacheKey();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        auto now = std::chrono::system_clock::time_point(std::chrono::seconds(978307200)) + 437ms;
        auto host = std::make_shared<RecordingStatusItemHost>();
        host->changesPerSecond = c.changesPerSecond;
        BreathVisibility visibility;
        TrayStatusItemController controller(
            [] { return MenuBarState::recording; }, [] { return HaloMenu{}; },
            {host, &visibility, nullptr, [&] { return now; }, [] { return ColorScheme::light; }});
        controller.applyLabel(StatusItemLabel{MenuBarState::recording, {}});
        host->icons.clear();
        host->toolTips.clear();

        breatheFor(controller.breath(), now, 2400ms);
        controller.breath().tick();

        ASSERT_EQ(host->icons.size(), c.icons) << "no icon for a firing that finds the frame shown";
        EXPECT_LE(double(host->icons.size()), 2.4 * c.changesPerSecond);
        std::set<qint64> shown;
        for (std::size_t i = 0; i < host->icons.size(); ++i) {
            shown.insert(host->icons[i].cacheKey());
            EXPECT_NE(host->icons[i].cacheKey(), host->icons[(i + 1) % host->icons.size()].cacheKey()) << i;
        }
        EXPECT_EQ(shown.count(light(0)), 1U) << "the brightest frame";
        EXPECT_EQ(shown.count(light(36)), 1U) << "the faintest frame";
        EXPECT_TRUE(host->toolTips.empty());

        visibility.set(BreathVisibility::HiddenReason::screenLocked);
        EXPECT_FALSE(controller.breath().timerRunning());
        EXPECT_EQ(breatheFor(controller.breath(), now, 2400ms), 0);
        EXPECT_EQ(host->icons.size(), c.icons);
    }
}

// A Wayland panel's click leaves the pointer where it was: the menu goes by the point the tray
// reported, and a menu no click opened goes where the last click was.
TEST(TrayStatusItemController, TheMenuOpensBesideTheReportedClickAndNeverAtAStalePointer) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        std::optional<QRect> icon;
        std::optional<QPoint> click;
        // What stands in for a missing tray, where it shows.
        std::optional<QRect> standIn;
        // The menu's top left corner, from its size.
        std::function<QPoint(QSize)> placed;
    };
    const std::vector<Case> cases{
        {"a click on a top panel's right end", std::nullopt, screen.topRight() + QPoint(-20, 5), std::nullopt,
         [&](QSize menu) { return QPoint(screen.right() + 1 - menu.width(), screen.top() + 6); }},
        {"a click on a bottom panel", std::nullopt, screen.bottomLeft() + QPoint(200, -4), std::nullopt,
         [&](QSize menu) { return QPoint(screen.left() + 200, screen.bottom() - 4 - menu.height()); }},
        {"an XEmbed icon at the bottom, clicked",
         QRect(screen.bottomLeft() + QPoint(100, -23), QSize(24, 24)), screen.bottomLeft() + QPoint(110, -10),
         std::nullopt,
         [&](QSize menu) { return QPoint(screen.left() + 100, screen.bottom() - 23 - menu.height()); }},
        {"never a click", std::nullopt, std::nullopt, std::nullopt,
         [&](QSize menu) { return QPoint(screen.right() + 1 - menu.width(), screen.top() + 1); }},
        {"no tray, the Halo's mark at the top centre", std::nullopt, std::nullopt,
         QRect(screen.center().x() - 22, screen.top() + 40, 44, 44),
         [&](QSize) { return QPoint(screen.center().x() - 22, screen.top() + 84); }},
        {"no tray and the Halo hidden", std::nullopt, std::nullopt, QRect(),
         [&](QSize menu) { return QPoint(screen.right() + 1 - menu.width(), screen.top() + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QCursor::setPos(screen.center());
        auto host = std::make_shared<RecordingStatusItemHost>();
        host->iconGeometry = c.icon;
        auto controller = idleController(host);
        if (c.standIn)
            controller.setStandIn([standIn = *c.standIn]() -> std::optional<QRect> {
                return standIn.isNull() ? std::nullopt : std::optional(standIn);
            });
        if (c.click)
            host->activated(c.click);
        else
            controller.openMenu();
        ASSERT_TRUE(controller.openPopup());
        const QPoint expected = c.placed(controller.openPopup()->size());
        EXPECT_EQ(controller.openPopup()->pos(), expected);

        // The record-now chord: the pointer has moved on since.
        QCursor::setPos(screen.center() + QPoint(7, 7));
        controller.openMenu();
        ASSERT_TRUE(controller.openPopup());
        EXPECT_EQ(controller.openPopup()->pos(), expected) << "a menu without a click";
        controller.openPopup()->close();
    }
}

// A second click on the item closes its menu. Under Wayland the click that takes the focus from
// the menu closes it before the panel reports that click: the report, just after, must not open
// the menu again, while a click some time later does.
TEST(TrayStatusItemController, ASecondClickOnTheItemClosesItsMenu) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        bool focusLeft;
        std::chrono::milliseconds later;
        bool openAfterClick;
    };
    const std::vector<Case> cases{
        {"a click with the menu open", false, 0ms, false},
        {"the panel's report of the click that took the focus", true, 150ms, false},
        {"a click long after the focus left", true, 2s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::chrono::system_clock::now();
        int built = 0;
        auto host = std::make_shared<RecordingStatusItemHost>();
        TrayStatusItemController controller(
            [] { return MenuBarState::idle; },
            [&] {
                ++built;
                return HaloMenu::menu(std::nullopt, std::nullopt, {}, std::nullopt, {}, {}, {}, false);
            },
            {host, nullptr, nullptr, [&] { return now; }, [] { return ColorScheme::light; }});
        host->activated(QPoint(1400, 10));
        const QPointer<HaloMenuPopup> first = controller.openPopup();
        ASSERT_TRUE(first && first->isVisible());
        if (c.focusLeft) {
            // As the menu does when the focus goes to a window not its own.
            first->close();
            emit first->dismissed();
        }
        now += c.later;
        host->activated(QPoint(1400, 10));
        const auto* shown = controller.openPopup();
        EXPECT_EQ(shown && shown->isVisible(), c.openAfterClick);
        EXPECT_EQ(built, c.openAfterClick ? 2 : 1);
        EXPECT_FALSE(first && first->isVisible()) << "the first menu is closed";

        host->activated(QPoint(1400, 10));
        shown = controller.openPopup();
        EXPECT_EQ(shown && shown->isVisible(), !c.openAfterClick) << "the next click turns it over again";
        if (controller.openPopup())
            controller.openPopup()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace ruzovired
