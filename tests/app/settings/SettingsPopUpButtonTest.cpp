/*
 * Checks the pop-up button in its two modes: live, where a click builds the items and opens a
 * menu, and still, under snapshot rendering, where it is a bare label that ignores clicks. The
 * fixture's item builder raises a counter on each call, and the items' actions append to a list.
 * From these two records the tests read when a menu was built and which entry ran.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include "app/settings/SettingsPaneTesting.h"
#include "appearance/AppearanceService.h"
#include "common/EventLoopWait.h"
#include "settings/panes/SettingsPopLabel.h"
#include "settings/panes/SettingsPopUpButton.h"

namespace ruzovired {
namespace {

// A button in a shown window whose items count how often they were built and what was chosen.
class SettingsPopUpButtonTest : public ::testing::Test {
  protected:
    SettingsPopUpButtonTest() {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&window);
        // The first flag marks an entry and the second puts a divider ahead of it: Apple's true,
        // false reads "Apple ✓", and Pear's false, true reads "—" and then "Pear".
        button = new SettingsPopUpButton("Fruit", [this] {
            ++builds;
            return std::vector<SettingsPopUpButton::Item>{
                {"Apple", true, false, [this] { chosen.push_back("Apple"); }},
                {"Pear", false, true, [this] { chosen.push_back("Pear"); }}};
        });
        button->setText("Apple");
        layout->addWidget(button);
    }
    ~SettingsPopUpButtonTest() override {
        // This body runs before the members are destroyed, so a menu left open by a failed
        // assertion goes away while the state its actions capture still exists.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        testing::drainPostedEvents();
    }

    QWidget window;
    SettingsPopUpButton* button = nullptr;
    int builds = 0;
    std::vector<std::string> chosen;
};

TEST_F(SettingsPopUpButtonTest, aClickOpensTheMenuAsItIsNowAndAPickRunsItsChoice) {
    window.show();
    EXPECT_EQ(builds, 0) << "nothing is built before the menu opens";
    testing::clickSettingsAt(*button, QPoint(4, button->height() / 2));

    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(menu->accessibleName(), "Fruit");
    // The helper calls makeMenu for a second menu beside the open one, so builds has to be
    // compared before this point.
    EXPECT_EQ(testing::settingsMenuLines(*button),
              (std::vector<QString>{QString::fromUtf8("Apple \u2713"), QString::fromUtf8("\u2014"), "Pear"}));
    // Triggering an action from code runs it without closing its menu, hence the explicit close
    // afterwards.
    menu->actions().back()->trigger();
    menu->close();

    EXPECT_EQ(chosen, std::vector<std::string>{"Pear"});
}

TEST_F(SettingsPopUpButtonTest, aSnapshotDrawsTheStillLabelThatOpensNothing) {
    // Taken before snapshot rendering is switched on, because from then on the size hint is that
    // of the bare label.
    const QSize live = button->sizeHint();
    AppearanceService::setSnapshotRendering(&window, true);
    window.show();

    EXPECT_TRUE(button->isStill());
    EXPECT_EQ(button->sizeHint(), SettingsPopLabel("Apple").sizeHint());
    EXPECT_LT(button->sizeHint().width(), live.width()) << "no face around the label";
    button->click();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(button->accessibleName().isEmpty());
}

}  // namespace
}  // namespace ruzovired
