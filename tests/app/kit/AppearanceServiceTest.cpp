/*
 * Runs the real AppearanceService against a FakeDesktopPortal on a private bus and checks what it
 * reads, what it follows and what is then painted. A test stores its settings in the portal first,
 * hands the service the portal's client connection, and waits for the scheme to arrive because the
 * answer comes from over the bus. The service is a singleton, so what one test turns on in it must
 * be undone before the next begins.
 */
#include <gtest/gtest.h>

#include "FakeDesktopPortal.h"
#include "KitRendering.h"
#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using testing::FakeDesktopPortal;
using testing::waitUntil;

const QString kAppearanceSettings = QStringLiteral("org.freedesktop.appearance");
const QString kInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");

class BaseSwatch final : public QWidget {
  public:
    QSize sizeHint() const override { return {10, 10}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is resolved against the widget at paint time, so the pixel shows the scheme
        // in force at that moment.
        QPainter(this).fillRect(rect(), LibraryPalette::bgBase().resolved(this));
    }
};

QColor desktopDrawnPixel() {
    return testing::snapshotImage([] { return std::make_unique<BaseSwatch>(); }, 10).pixelColor(5, 5);
}

class DesktopPortalFollowing : public ::testing::Test {
  protected:
    // The service lets go of the bus before the portal's daemon goes away.
    void TearDown() override {
        AppearanceService::instance().stopFollowingPortal();
        portalHolder.reset();
    }
    FakeDesktopPortal& startPortal(bool readOne = true) {
        portalHolder = std::make_unique<FakeDesktopPortal>(readOne);
        return *portalHolder;
    }

    std::unique_ptr<FakeDesktopPortal> portalHolder;
};

TEST_F(DesktopPortalFollowing, TheColourSchemeIsReadAndFollowedThroughSettingChanged) {
    auto& portal = startPortal();
    ASSERT_TRUE(portal.isRunning());
    // The setting travels as an unsigned integer: 1 makes the service dark, and 2 further down
    // makes it light.
    portal.setValue(kAppearanceSettings, QStringLiteral("color-scheme"), QVariant::fromValue(1U));
    auto& service = AppearanceService::instance();
    int schemeChanges = 0;
    // Connected before following starts, so the first reading counts too: one change to dark and
    // one to light make the 2 expected below.
    auto connection = QObject::connect(&service, &AppearanceService::schemeChanged, [&] { ++schemeChanges; });
    service.followPortal(portal.clientBus());
    ASSERT_TRUE(waitUntil([&] { return service.desktopScheme() == ColorScheme::dark; }));
    EXPECT_EQ(desktopDrawnPixel(), QColor(5, 12, 12));
    EXPECT_FALSE(service.reduceMotion()) << "no animation setting: motion stays on";

    portal.changeValue(kAppearanceSettings, QStringLiteral("color-scheme"), QVariant::fromValue(2U));
    ASSERT_TRUE(waitUntil([&] { return service.desktopScheme() == ColorScheme::light; }));
    EXPECT_EQ(desktopDrawnPixel(), QColor(246, 246, 247));
    EXPECT_EQ(schemeChanges, 2);
    QObject::disconnect(connection);
}

TEST_F(DesktopPortalFollowing, AnOlderPortalIsReadThroughItsNestedVariantsAndAnimationsOffReduceMotion) {
    // Without ReadOne the service has to fall back to Read, whose answer has one more variant
    // around the value.
    auto& portal = startPortal(false);
    ASSERT_TRUE(portal.isRunning());
    portal.setValue(kAppearanceSettings, QStringLiteral("color-scheme"), QVariant::fromValue(1U));
    portal.setValue(kInterfaceSettings, QStringLiteral("enable-animations"), QVariant(false));
    auto& service = AppearanceService::instance();
    service.followPortal(portal.clientBus());
    // Both settings are awaited in one condition, so the order in which the two readings arrive
    // does not matter.
    ASSERT_TRUE(
        waitUntil([&] { return service.desktopScheme() == ColorScheme::dark && service.reduceMotion(); }));

    portal.changeValue(kInterfaceSettings, QStringLiteral("enable-animations"), QVariant(true));
    EXPECT_TRUE(waitUntil([&] { return !service.reduceMotion(); }));
}

TEST_F(DesktopPortalFollowing, AForcedApplicationAppearanceWinsOverTheDesktop) {
    auto& portal = startPortal();
    ASSERT_TRUE(portal.isRunning());
    portal.setValue(kAppearanceSettings, QStringLiteral("color-scheme"), QVariant::fromValue(1U));
    auto& service = AppearanceService::instance();
    service.followPortal(portal.clientBus());
    ASSERT_TRUE(waitUntil([&] { return service.desktopScheme() == ColorScheme::dark; }));
    service.setApplicationAppearance(RuzoviredAppearance::light);
    EXPECT_EQ(desktopDrawnPixel(), QColor(246, 246, 247));
    // Going back to system must show dark with no new announcement from the portal, so the
    // desktop's value has to survive while light is forced.
    service.setApplicationAppearance(RuzoviredAppearance::system);
    EXPECT_EQ(desktopDrawnPixel(), QColor(5, 12, 12));
}

}  // namespace
}  // namespace ruzovired
