/*
 * Checks when the idle mark stands in for an empty panel, what a click on it does and which cards
 * let the panel take the keyboard. A test starts a controller from the shared fixture, publishes
 * surfaces through the fixture's model and switches the mark with setIdleMarkShown. It then looks
 * at the card and panel the controller shows. Mouse events go straight to the card, and the
 * model's list of calls tells what they led to.
 */
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include "app/halo/HaloControllerFixture.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/idle/HaloIdleMarkView.h"
#include "halo/signin/HaloSignInView.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "halo/window/HaloPanel.h"

namespace ruzovired::testing {
namespace {

// The controller over the application's real cards, on a desktop that may lack a tray.
class HaloIdleMark : public ::testing::Test {
  protected:
    std::unique_ptr<HaloController> start() { return fixture.startWithRealCards(); }
    // The card's type alone is not enough: the panel has to exist and be visible for the mark to
    // count as shown.
    static bool showsIdleMark(const HaloController& controller) {
        return dynamic_cast<HaloIdleMarkView*>(controller.shownCard()) != nullptr && controller.panel() &&
               controller.panel()->isVisible();
    }
    // The left button pressed or released at a point of the card.
    static void send(QWidget& card, QEvent::Type type, QPoint at) {
        // As in Qt, the button that changed is the left one both times, but the set of held
        // buttons is already empty on release.
        QMouseEvent event(type, QPointF(at), card.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&card, &event);
    }

    HaloControllerFixture fixture;
};

TEST_F(HaloIdleMark, WithoutATrayTheEmptyPanelKeepsTheMarkAndEveryCardGivesWayBackToIt) {
    auto controller = start();
    fixture.model.publish(std::nullopt);
    // Accepts a panel that was never made as well as one that is hidden.
    EXPECT_FALSE(controller->panel() && controller->panel()->isVisible()) << "with a tray the panel goes";

    controller->setIdleMarkShown(true);
    ASSERT_TRUE(showsIdleMark(*controller));
    EXPECT_EQ(controller->shownCard()->sizeHint(), QSize(HaloIdleMarkView::kSide, HaloIdleMarkView::kSide));

    struct Case {
        const char* name;
        std::function<void()> cover;
        std::function<void()> uncover;
    };
    const std::vector<Case> cases = {
        {"a sign-in card", [&] { fixture.model.publish(HaloSurface(HaloSignIn{})); },
         [&] { fixture.model.publish(std::nullopt); }},
        {"the receipt", [&] { controller->beginSentRow(true); }, [&] { fixture.sentTimer->fire(); }},
    };
    // Both cases start and end with no surface published, so the mark is what has to come back:
    // after the sign-in card when the surface is withdrawn, after the receipt when its timer
    // fires.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.cover();
        EXPECT_FALSE(showsIdleMark(*controller));
        c.uncover();
        EXPECT_TRUE(showsIdleMark(*controller));
    }
}

TEST_F(HaloIdleMark, AClickOnTheMarkOpensTheMenuButAPressDraggedOffItDoesNot) {
    auto controller = start();
    fixture.model.publish(std::nullopt);
    controller->setIdleMarkShown(true);
    ASSERT_TRUE(showsIdleMark(*controller));
    QWidget& card = *controller->shownCard();

    const QPoint centre(HaloIdleMarkView::kSide / 2, HaloIdleMarkView::kSide / 2);
    send(card, QEvent::MouseButtonPress, centre);
    send(card, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(fixture.model.calls, std::vector<std::string>{"openMenu"});

    fixture.model.calls.clear();
    send(card, QEvent::MouseButtonPress, centre);
    // The release goes to the same card as the press, as it does while Qt's implicit mouse grab
    // holds, so the position is what tells a drag off the mark from a click.
    send(card, QEvent::MouseButtonRelease, QPoint(200, 10));
    EXPECT_TRUE(fixture.model.calls.empty());

    controller->setIdleMarkShown(false);
    EXPECT_FALSE(controller->panel()->isVisible()) << "a tray that came back takes the menu over again";
}

// The menu takes the keyboard as it opens; a panel activated by the press on the mark would take it
// back as the window manager gets round to it, and the menu would close at once.
TEST_F(HaloIdleMark, APressTakesTheKeyboardOnlyForACardThatUsesIt) {
    auto controller = start();
    controller->setIdleMarkShown(true);
    struct Case {
        const char* name;
        std::optional<HaloSurface> surface;
        bool takesFocus;
    };
    const Case cases[] = {
        {"the mark", std::nullopt, false},
        {"the sign-in card", HaloSurface(HaloSignIn{}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.model.publish(c.surface);
        ASSERT_TRUE(controller->panel() && controller->panel()->isVisible());
        send(*controller->shownCard(), QEvent::MouseButtonPress, QPoint(10, 10));
        // windowHandle() is null until the widget has a native window, and the flag is read from
        // that window, hence the check before its use.
        const QWindow* window = controller->panel()->windowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(!window->flags().testFlag(Qt::WindowDoesNotAcceptFocus), c.takesFocus);
        // Withdraws the surface, then switches the mark off and on, so that the next case starts
        // from the mark again and the sign-in card has to change what the mark left on the window.
        fixture.model.publish(std::nullopt);
        controller->setIdleMarkShown(false);
        controller->setIdleMarkShown(true);
    }
}

}  // namespace
}  // namespace ruzovired::testing
