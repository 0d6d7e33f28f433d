/*
 * Checks the message box that asks before signing out. The first test inspects the box that make()
 * builds without running it. The second calls run(), which blocks in the box's own event loop, so
 * each answer is queued beforehand and delivered from inside that loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "model/MessageBoxSignOutAlert.h"

namespace ruzovired {
namespace {

const SignOutAlert kAlert{"Sign out?", "Recordings waiting to upload stay here.", "Sign out", "Cancel"};

TEST(MessageBoxSignOutAlert, isAWarningWhoseFirstAndDefaultButtonConfirms) {
    const auto box = MessageBoxSignOutAlert::make(kAlert);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(), "Sign out?");
    EXPECT_EQ(box->informativeText(), "Recordings waiting to upload stay here.");
    // Stops here on a wrong count, before the default button is dereferenced.
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), "Sign out");
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::AcceptRole);
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), "Cancel");
}

TEST(MessageBoxSignOutAlert, runningItAnswersWhetherTheUserConfirmed) {
    struct Case {
        const char* name;
        // Acts on the open box through its default or escape button, so the cases don't depend on
        // button order or captions.
        std::function<void(QMessageBox&)> answer;
        bool confirmed;
    };
    const std::vector<Case> cases{
        {"the confirm button", [](QMessageBox& box) { box.defaultButton()->click(); }, true},
        {"the cancel button", [](QMessageBox& box) { box.escapeButton()->click(); }, false},
        {"closing the box", [](QMessageBox& box) { box.reject(); }, false},
    };
    for (const auto& c : cases) {
        // Answers from inside the box's own loop, as the user would.
        QTimer::singleShot(0, [&c] {
            // run() hands out no pointer to its box, so it is found as the active modal widget,
            // which exists only once the box is open.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.name;
            c.answer(*box);
        });
        // The zero timer fires when run() starts its loop. The answer closes the box and run()
        // returns within the same pass, so the reference to c is still valid when the timer uses
        // it.
        EXPECT_EQ(MessageBoxSignOutAlert::run(kAlert), c.confirmed) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
