#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>

#include "common/EventLoopWait.h"
#include "halo/HaloController.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/doubles/RecordingHaloModel.h"
#include "halo/onboarding/HaloOnboardingHost.h"
#include "halo/window/HaloPanel.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

// These run on a real X display with openbox (scripts/with-x11); on any other platform they skip.
QString onboardingX11Run(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void onboardingX11Click(const QWidget& widget) {
    const QPoint at = widget.mapToGlobal(widget.rect().center());
    onboardingX11Run({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

TEST(HaloPanelX11, TheWelcomeCardsGetStartedAndTheSignInStepsCtrlQReachTheModel) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display with a window manager";
    }
    RecordingHaloModel model;
    HaloController controller(
        model, HaloController::Environment::production(std::make_shared<InMemoryUserDefaults>()));
    controller.start();
    model.publish(HaloSurface(HaloOnboarding{HaloOnboarding::Step::welcome()}));
    auto* host = dynamic_cast<HaloOnboardingHost*>(controller.shownCard());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->width(), 392);
    HaloButton* getStarted = host->view().welcomeButtons().button("Get started");
    ASSERT_NE(getStarted, nullptr);
    ASSERT_TRUE(
        testing::waitUntil([&] { return getStarted->isVisible() && controller.panel()->isVisible(); }));

    // The window manager may still be placing the panel when the first click lands; a click that
    // missed the button is given again, at the button's place as the panel now reports it.
    bool answered = false;
    for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
        onboardingX11Click(*getStarted);
        answered = testing::waitUntil([&] { return model.count("onboardingGetStarted") > 0; },
                                      std::chrono::seconds(3));
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(model.count("onboardingGetStarted"), 1);
    // The model's answer: the sign-in step, which the card on screen takes in place.
    model.publish(HaloSurface(HaloOnboarding{HaloOnboarding::Step::signIn(HaloSignIn{})}));
    EXPECT_EQ(controller.shownCard(), host);
    EXPECT_EQ(host->view().stepView(), &host->view().signInView());
    const QString panelId = QString::number(controller.panel()->winId());
    ASSERT_TRUE(testing::waitUntil([&] { return onboardingX11Run({"getactivewindow"}) == panelId; }))
        << "the click gave the panel the keyboard";

    onboardingX11Run({"key", "ctrl+q"});
    ASSERT_TRUE(testing::waitUntil([&] { return model.count("terminate") > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.count("terminate"), 1);
    model.publish(std::nullopt);
}

}  // namespace
}  // namespace ruzovired
